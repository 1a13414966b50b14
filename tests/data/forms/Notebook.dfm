object WizardForm: TWizardForm
  Left = 250
  Top = 150
  BorderStyle = bsDialog
  Caption = 'Setup'
  ClientHeight = 320
  ClientWidth = 480
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Pages: TNotebook
    Left = 0
    Top = 0
    Width = 480
    Height = 280
    Align = alTop
    object TPage
      Left = 0
      Top = 0
      Caption = 'Welcome'
      object WelcomeLabel: TLabel
        Left = 16
        Top = 16
        Width = 200
        Height = 13
        Caption = 'Welcome to the setup wizard.'
      end
    end
    object TPage
      Left = 0
      Top = 0
      Caption = 'License'
      object AcceptCheck: TCheckBox
        Left = 16
        Top = 240
        Width = 200
        Height = 17
        Caption = 'I &accept the agreement'
        TabOrder = 0
      end
    end
    object TPage
      Left = 0
      Top = 0
      Caption = 'Finish'
    end
  end
  object NextButton: TButton
    Left = 392
    Top = 288
    Width = 75
    Height = 25
    Caption = '&Next >'
    TabOrder = 1
  end
end
