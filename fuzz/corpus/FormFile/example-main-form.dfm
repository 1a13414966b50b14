object MainForm: TMainForm
  Left = 312
  Top = 184
  Width = 520
  Height = 360
  Caption = 'Text Editor'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Menu = MainMenu1
  OldCreateOrder = False
  Position = poScreenCenter
  ShowHint = True
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object HeaderControl1: THeaderControl
    Left = 0
    Top = 0
    Width = 512
    Height = 17
    Sections = <
      item
        Text = 'Name'
        Width = 240
      end
      item
        Text = 'Size'
        Width = 90
      end
      item
        Text = 'Modified'
        Width = 150
      end>
  end
  object InfoLabel: TLabel
    Left = 16
    Top = 32
    Width = 169
    Height = 26
    Caption = 'Type a file name below,'#13#10'then press Open.'
  end
  object FileNameEdit: TEdit
    Left = 16
    Top = 72
    Width = 305
    Height = 21
    Hint = 'Name of the file to open'
    TabOrder = 0
    Text = 'untitled.txt'
  end
  object OpenButton: TButton
    Left = 336
    Top = 70
    Width = 75
    Height = 25
    Hint = '  Open a file'
    Caption = '&Open'
    Default = True
    TabOrder = 1
    OnClick = OpenButtonClick
  end
  object SaveButton: TButton
    Left = 424
    Top = 70
    Width = 75
    Height = 25
    Hint = '  Save the current file'
    Caption = '&Save'
    TabOrder = 2
    OnClick = SaveButtonClick
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 287
    Width = 512
    Height = 19
    Panels = <
      item
        Text = 'Ready'
        Width = 200
      end
      item
        Text = 'Insert'
        Width = 80
      end
      item
        Text = 'No changes'
        Width = 50
      end>
    SimplePanel = False
  end
  object MainMenu1: TMainMenu
    Left = 448
    Top = 16
    object FileMenu: TMenuItem
      Caption = '&File'
      object FileOpenItem: TMenuItem
        Caption = '&Open...'
        Hint = 'Open an existing file'
        ShortCut = 16463
        OnClick = OpenButtonClick
      end
      object FileSaveItem: TMenuItem
        Caption = '&Save'
        ShortCut = 16467
        OnClick = SaveButtonClick
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object FileExitItem: TMenuItem
        Caption = 'E&xit'
        OnClick = FileExitItemClick
      end
    end
    object HelpMenu: TMenuItem
      Caption = '&Help'
      object HelpAboutItem: TMenuItem
        Caption = '&About...'
        OnClick = HelpAboutItemClick
      end
    end
  end
  object XKTLang1: TXKTLang
    Left = 480
    Top = 16
    ActiveLanguage = 'English'
    Languages.Strings = (
      'English'
      'German'
      'Russian')
    LangFile = 'lang.ini'
    ScanLngFile = False
    UseCharset = True
    ResStrings.Strings = (
      '1=File not found'
      '2=The file %s has been changed.|Save the changes?'
      '3=Line %d, column %d'
      'confirmexit=Quit now?|Unsaved changes are lost.'
      'aboutbox=Text Editor 1.0|Made with XKTLang.')
    Version = '1.31'
  end
end
