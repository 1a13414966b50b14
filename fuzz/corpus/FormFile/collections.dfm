object Form1: TForm
  object Header1: THeaderControl
    Sections = <
      item
        Text = 'A'
        Width = 40
      end>
  end
  object Status1: TStatusBar
    Panels = <
      item
        Text = 'P'
      end
      item
      end>
    SimpleText = 's'
  end
end
