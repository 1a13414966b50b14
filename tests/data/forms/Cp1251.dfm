object OrderForm: TOrderForm
  Left = 200
  Top = 120
  Caption = 'Заказы'
  ClientHeight = 160
  ClientWidth = 320
  Font.Charset = RUSSIAN_CHARSET
  Font.Height = -11
  Font.Name = 'Tahoma'
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object SaveButton: TButton
    Left = 8
    Top = 8
    Width = 90
    Height = 25
    Caption = '&Сохранить'
    Hint = 'Сохранить|Сохраняет заказ'
    TabOrder = 0
  end
  object NoteLabel: TLabel
    Left = 8
    Top = 40
    Width = 200
    Height = 13
    Caption = 'Итого: '#8470' 5'
  end
end
