object FitForm: TForm
  ClientWidth = 360
  ClientHeight = 220
  Caption = 'Options'
  object OkButton: TButton
    Left = 8
    Top = 8
    Width = 75
    Height = 25
    Caption = '&OK'
  end
  object ShowBox: TCheckBox
    Left = 8
    Top = 44
    Width = 120
    Height = 17
    Caption = 'Show at &start'
    Checked = True
  end
  object Group: TGroupBox
    Left = 150
    Top = 8
    Width = 200
    Height = 100
    Caption = 'Options'
    object R1: TRadioButton
      Left = 10
      Top = 20
      Width = 100
      Height = 17
      Caption = 'Replace all'
    end
    object Edit1: TEdit
      Left = 10
      Top = 50
      Width = 150
      Height = 21
      Text = 'name'
    end
  end
  object Pages: TPageControl
    Left = 8
    Top = 112
    Width = 200
    Height = 100
    ActivePage = Sheet1
    object Sheet1: TTabSheet
      Caption = 'General'
      object Memo1: TMemo
        Left = 4
        Top = 4
        Width = 100
        Height = 40
        Lines.Strings = (
          'line one'
          'line two')
      end
    end
    object Sheet2: TTabSheet
      Caption = 'Advanced'
    end
  end
  object Combo: TComboBox
    Left = 220
    Top = 120
    Width = 130
    Height = 21
    Text = 'choice'
  end
  object Status: TStatusBar
    Panels = <
      item
        Text = 'Ready'
        Width = 60
      end
      item
        Text = 'x'
      end>
  end
end
