object ViewerForm: TViewerForm
  Left = 220
  Top = 140
  Caption = 'Viewer'
  ClientHeight = 240
  ClientWidth = 360
  Font.Charset = DEFAULT_CHARSET
  Font.Height = -11
  Font.Name = 'Tahoma'
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object ToolPanel: TPanel
    Left = 0
    Top = 0
    Width = 360
    Height = 30
    Align = alTop
    TabOrder = 0
    object OpenSpeedButton: TSpeedButton
      Left = 4
      Top = 4
      Width = 23
      Height = 22
      Caption = 'O'
    end
    object CloseBitBtn: TBitBtn
      Left = 32
      Top = 2
      Width = 75
      Height = 25
      Caption = '&Close'
      TabOrder = 0
    end
  end
  object Pages: TPageControl
    Left = 0
    Top = 30
    Width = 360
    Height = 210
    ActivePage = GeneralSheet
    Align = alClient
    TabOrder = 1
    object GeneralSheet: TTabSheet
      Caption = 'General'
      object ZoomTrackBar: TTrackBar
        Left = 8
        Top = 8
        Width = 150
        Height = 45
        TabOrder = 0
      end
    end
  end
end
