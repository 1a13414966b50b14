object SegmentForm: TSegmentForm
  Left = 300
  Top = 200
  Caption = 'Segment display'
  ClientHeight = 120
  ClientWidth = 240
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object DigitsEdit: TEdit
    Left = 8
    Top = 8
    Width = 120
    Height = 21
    Hint = 'Segments to light'
    TabOrder = 0
    Text = #0#4#12'8'
  end
  object TwoLinesLabel: TLabel
    Left = 8
    Top = 40
    Width = 120
    Height = 13
    Caption = 'First'#10'Second'
  end
  object OkButton: TButton
    Left = 8
    Top = 80
    Width = 75
    Height = 25
    Caption = 'OK'
    TabOrder = 1
  end
end
