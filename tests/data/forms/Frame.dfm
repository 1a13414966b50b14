object OrderFrame: TOrderFrame
  Left = 0
  Top = 0
  Width = 320
  Height = 120
  TabOrder = 0
  object TitleLabel: TLabel
    Left = 8
    Top = 8
    Width = 40
    Height = 13
    Caption = 'Orders'
  end
  object StateEdit: TEdit
    Left = 8
    Top = 32
    Width = 121
    Height = 21
    TabOrder = 0
    Text = 'All|Open|Closed'
  end
  object RefreshButton: TButton
    Left = 136
    Top = 30
    Width = 75
    Height = 25
    Caption = '&Refresh'
    TabOrder = 1
  end
end
