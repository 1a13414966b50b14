object MainData: TMainData
  OldCreateOrder = False
  Left = 200
  Top = 110
  Height = 150
  Width = 215
  object ActionList1: TActionList
    Left = 40
    Top = 16
    object FileOpen1: TAction
      Category = 'File'
      Caption = '&Open...'
      Hint = 'Open|Opens an existing file'
      ShortCut = 16463
    end
    object FileExit1: TAction
      Category = 'File'
      Caption = 'E&xit'
      Hint = 'Exit|Quits the application'
    end
  end
  object OpenDialog1: TOpenDialog
    Filter = 'All files (*.*)|*.*'
    Title = 'Open a file'
    Left = 120
    Top = 16
  end
end
