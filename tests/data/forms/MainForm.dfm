object MainForm: TMainForm
  Left = 192
  Top = 114
  Width = 640
  Height = 480
  Caption = 'File Finder '#8212' XKT demo'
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
  OnDestroy = FormDestroy
  PixelsPerInch = 96
  TextHeight = 13
  object HeaderControl1: THeaderControl
    Left = 0
    Top = 0
    Width = 632
    Height = 17
    Sections = <
      item
        ImageIndex = -1
        Text = 'Name'
        Width = 200
      end
      item
        Alignment = taRightJustify
        ImageIndex = -1
        Text = 'Size'
        Width = 80
      end
      item
        ImageIndex = -1
        Text = 'Modified'
        Width = 120
      end>
  end
  object PanelSearch: TPanel
    Left = 0
    Top = 17
    Width = 632
    Height = 41
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object LabelFind: TLabel
      Left = 8
      Top = 12
      Width = 23
      Height = 13
      Caption = '&Find:'
      FocusControl = EditFind
    end
    object EditFind: TEdit
      Left = 40
      Top = 8
      Width = 289
      Height = 21
      Hint = 
        'Type a part of the file name. The search ignores case and finds ' +
        'every file whose name contains the text.'
      TabOrder = 0
      OnChange = EditFindChange
    end
    object ButtonFind: TButton
      Left = 336
      Top = 6
      Width = 75
      Height = 25
      Action = ActionFind
      Default = True
      TabOrder = 1
    end
    object SpeedButtonClear: TSpeedButton
      Left = 416
      Top = 6
      Width = 23
      Height = 25
      Hint = 'Clear the search'
      Flat = True
      Glyph.Data = {
        07544269746D6170F6000000424DF60000000000000076000000280000001000
        000010000000010004000000000080000000C40E0000C40E0000100000000000
        000000000000000080000080000000808000800000008000800080800000C0C0
        C000808080000000FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFF
        FF00DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD00DDDDDD0
        0DDDDDD000DDDD000DDDDDDD000DD000DDDDDDDDD000000DDDDDDDDDDD0000DD
        DDDDDDDDDD0000DDDDDDDDDDD000000DDDDDDDDD000DD000DDDDDDD000DDDD00
        0DDDDDD00DDDDDD00DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD
        DDDD}
      OnClick = SpeedButtonClearClick
    end
    object LabelRussian: TLabel
      Left = 448
      Top = 12
      Width = 33
      Height = 13
      Caption = #1055#1086#1080#1089#1082':'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      ParentFont = False
    end
  end
  inline FrameOptions: TFrameOptions
    Left = 0
    Top = 58
    Width = 632
    Height = 97
    Align = alTop
    TabOrder = 1
    inherited GroupBoxOptions: TGroupBox
      Width = 632
      Caption = ' Options '
      inherited CheckBoxCase: TCheckBox
        Caption = 'Match &case'
      end
      inherited CheckBoxWords: TCheckBox
        Caption = 'Whole &words only'
      end
      inherited ComboBoxScope: TComboBox
        Hint = 'Where to look'
        Items.Strings = (
          'Current folder'
          'Current folder and subfolders'
          'Whole drive')
      end
    end
  end
  object MemoNotes: TMemo
    Left = 0
    Top = 155
    Width = 632
    Height = 241
    Align = alClient
    Lines.Strings = (
      'Notes:'
      'Double-click a file to open it; press Ctrl+C to copy its ''full'' pa' +
        'th.'
      ''
      'Tab'#9'separated'#9'columns are kept.')
    ScrollBars = ssVertical
    TabOrder = 2
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 396
    Width = 632
    Height = 19
    Panels = <
      item
        Text = 'Ready'
        Width = 200
      end
      item
        Width = 80
      end
      item
        Text = #8470' 0'
        Width = 50
      end>
    SimplePanel = False
  end
  object MainMenu1: TMainMenu
    Images = ImageList1
    Left = 16
    Top = 208
    object MenuFile: TMenuItem
      Caption = '&File'
      object MenuFileOpen: TMenuItem
        Caption = '&Open...'
        ImageIndex = 0
        ShortCut = 16463
        OnClick = MenuFileOpenClick
      end
      object MenuRecent: TMenuItem
        Caption = '&Recent files'
        object MenuRecentClear: TMenuItem
          Caption = '&Clear the list'
          OnClick = MenuRecentClearClick
        end
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object MenuFileExit: TMenuItem
        Action = ActionExit
      end
    end
    object MenuHelp: TMenuItem
      Caption = '&Help'
      object MenuHelpAbout: TMenuItem
        Caption = '&About...'
        Hint = 'About|Shows the version'#13#10'and the authors'
        OnClick = MenuHelpAboutClick
      end
    end
  end
  object PopupMenuList: TPopupMenu
    Left = 48
    Top = 208
    object PopupOpen: TMenuItem
      Caption = 'Open'
      Default = True
    end
    object PopupCopy: TMenuItem
      Caption = 'Copy &path'
      ShortCut = 16451
    end
  end
  object ActionList1: TActionList
    Images = ImageList1
    Left = 80
    Top = 208
    object ActionFind: TAction
      Category = 'Search'
      Caption = '&Find'
      Hint = 'Find|Find the files whose name contains the text'
      ShortCut = 13
      OnExecute = ActionFindExecute
      OnUpdate = ActionFindUpdate
    end
    object ActionExit: TAction
      Category = 'File'
      Caption = 'E&xit'
      Hint = 'Exit|Closes the program'
      ShortCut = 32883
      OnExecute = ActionExitExecute
    end
  end
  object ImageList1: TImageList
    Left = 112
    Top = 208
    Bitmap = {
      000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F
      202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F
      000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F
      202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F
      000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F
      202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F}
  end
end
