object Form1: TForm
  Caption = 'A'#13#10'B' +
    'C'#8212
  Tag = -5
  Scaled = False
  Left = 1.5e3
  Anchors = [akLeft, akTop]
  Lines.Strings = (
    'x'
    'y')
  Glyph.Data = {
    0A0B0C0D}
  object StatusBar1: TStatusBar
    Panels = <
      item
        Text = 'Ready'
      end>
  end
  inline Frame1: TFrame1
    object Button1: TButton
      Caption = 'OK'
    end
  end
end
