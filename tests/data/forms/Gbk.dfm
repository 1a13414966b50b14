object FileForm: TFileForm
  Left = 200
  Top = 120
  Caption = 'ZZ文件'
  ClientHeight = 120
  ClientWidth = 240
  Font.Charset = GB2312_CHARSET
  Font.Height = -12
  Font.Name = '宋体'
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 12
  object OpenButton: TButton
    Left = 8
    Top = 8
    Width = 75
    Height = 25
    Caption = '打开'
    Hint = '打开|打开一个文件'
    TabOrder = 0
  end
end
