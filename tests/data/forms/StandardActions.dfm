object EditorForm: TEditorForm
  Left = 200
  Top = 120
  Caption = 'Editor'
  ClientHeight = 300
  ClientWidth = 480
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  ShowHint = True
  PixelsPerInch = 96
  TextHeight = 13
  object FilterEdit: TEdit
    Left = 8
    Top = 8
    Width = 200
    Height = 21
    Hint = 'Filter|Which files the list shows'
    TabOrder = 0
    Text = 'All files (*.*)|*.*|Texts (*.txt)|*.txt'
  end
  object PipeLabel: TLabel
    Left = 8
    Top = 40
    Width = 60
    Height = 13
    Caption = '|'
  end
  object EdgeLabel: TLabel
    Left = 8
    Top = 60
    Width = 60
    Height = 13
    Caption = ' ||a| '
  end
  object ActionList1: TActionList
    Left = 240
    Top = 8
    object FileOpen1: TAction
      Category = 'File'
      Caption = '&Open...'
      Hint = 'Open|Opens an existing file'
      ImageIndex = 7
      ShortCut = 16463
    end
    object FileSaveAs1: TAction
      Category = 'File'
      Caption = 'Save &As...'
      Hint = 'Save As|Saves the active file with a new name'
      ImageIndex = 30
    end
    object EditCut1: TAction
      Category = 'Edit'
      Caption = 'Cu&t'
      Hint = 'Cut|Cuts the selection and puts it on the Clipboard'
      ImageIndex = 0
      ShortCut = 16472
    end
    object HelpContents1: TAction
      Category = 'Help'
      Caption = '&Contents'
      Hint = 'Help Contents|'
      ImageIndex = 40
    end
  end
end
