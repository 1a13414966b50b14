object Form1: TForm
  Font.Charset = 256
  object HeaderControl1: THeaderControl
    Sections = <
      item
        Width = 4294967296
      end>
  end
end
