object OrdersForm: TOrdersForm
  Left = 240
  Top = 130
  BorderIcons = [biSystemMenu, biMinimize, biMaximize]
  Caption = 'Orders'
  ClientHeight = 541
  ClientWidth = 784
  Color = clBtnFace
  Constraints.MinHeight = 400
  Constraints.MinWidth = 600
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Menu = MainMenu
  OldCreateOrder = False
  Position = poDesigned
  ShowHint = True
  OnCloseQuery = FormCloseQuery
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object ToolPanel: TPanel
    Left = 0
    Top = 0
    Width = 784
    Height = 33
    Align = alTop
    BevelOuter = bvNone
    Caption = ' '
    TabOrder = 0
    object NewButton: TSpeedButton
      Left = 4
      Top = 4
      Width = 25
      Height = 25
      Action = NewOrderAction
      Flat = True
      Glyph.Data = {
        76010000424D7601000000000000760000002800000020000000100000000100
        04000000000000010000130B0000130B00001000000000000000000000000000
        800000800000008080008000000080008000808000007F7F7F00BFBFBF000000
        FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFFFF00333333333333
        3333333333333333333333333333333333333333333333333333}
      NumGlyphs = 2
    end
    object DeleteButton: TSpeedButton
      Left = 32
      Top = 4
      Width = 25
      Height = 25
      Action = DeleteOrderAction
      Flat = True
    end
    object SearchEdit: TEdit
      Left = 520
      Top = 6
      Width = 200
      Height = 21
      Hint = 'Type part of a customer name or an order number'
      TabOrder = 0
      Text = 'Search...'
    end
    object SearchButton: TButton
      Left = 724
      Top = 4
      Width = 56
      Height = 25
      Caption = '&Find'
      Default = True
      TabOrder = 1
      OnClick = SearchButtonClick
    end
  end
  object OrderHeader: THeaderControl
    Left = 0
    Top = 33
    Width = 784
    Height = 17
    Sections = <
      item
        ImageIndex = -1
        Text = 'Number'
        Width = 80
      end
      item
        ImageIndex = -1
        Text = 'Customer'
        Width = 260
      end
      item
        Alignment = taRightJustify
        ImageIndex = -1
        Text = 'Amount'
        Width = 100
      end
      item
        ImageIndex = -1
        Text = 'Due'
        Width = 100
      end>
    OnSectionClick = OrderHeaderSectionClick
  end
  object DetailsBox: TGroupBox
    Left = 8
    Top = 320
    Width = 480
    Height = 193
    Anchors = [akLeft, akBottom]
    Caption = 'Order details'
    TabOrder = 2
    object CustomerLabel: TLabel
      Left = 12
      Top = 24
      Width = 50
      Height = 13
      Caption = '&Customer:'
      FocusControl = CustomerCombo
    end
    object NotesLabel: TLabel
      Left = 12
      Top = 56
      Width = 31
      Height = 26
      Caption = 'Notes'#13#10'(internal)'
    end
    object CustomerCombo: TComboBox
      Left = 96
      Top = 20
      Width = 240
      Height = 21
      Hint = 'The customer who placed the order'
      ItemHeight = 13
      TabOrder = 0
      Text = '(none)'
      Items.Strings = (
        'Acme Ltd.'
        'Globex'
        'Initech')
    end
    object NotesMemo: TMemo
      Left = 96
      Top = 52
      Width = 372
      Height = 89
      Hint = 
        'Notes for the warehouse. They are printed on the packing list bu' +
        't never on the invoice.'
      Lines.Strings = (
        'Deliver before noon.'
        'Call ahead.')
      ScrollBars = ssVertical
      TabOrder = 1
    end
    object PaidCheck: TCheckBox
      Left = 96
      Top = 152
      Width = 97
      Height = 17
      Caption = '&Paid'
      TabOrder = 2
    end
    object ExpressRadio: TRadioButton
      Left = 208
      Top = 152
      Width = 113
      Height = 17
      Caption = '&Express delivery'
      Hint = '  Costs extra'
      TabOrder = 3
    end
  end
  inline AddressFrame: TAddressFrame
    Left = 496
    Top = 320
    Width = 280
    Height = 193
    Anchors = [akRight, akBottom]
    TabOrder = 3
    inherited StreetLabel: TLabel
      Width = 31
      Caption = 'Street'
    end
    inherited StreetEdit: TEdit
      Text = ''
    end
  end
  object OrderStatus: TStatusBar
    Left = 0
    Top = 522
    Width = 784
    Height = 19
    Panels = <
      item
        Text = '0 orders'
        Width = 120
      end
      item
        Text = 'Total: 0.00'
        Width = 160
      end
      item
        Width = 50
      end>
  end
  object MainMenu: TMainMenu
    Left = 600
    Top = 80
    object FileMenu: TMenuItem
      Caption = '&File'
      object NewOrderItem: TMenuItem
        Action = NewOrderAction
      end
      object DeleteOrderItem: TMenuItem
        Action = DeleteOrderAction
      end
      object FileSeparator: TMenuItem
        Caption = '-'
      end
      object ExitItem: TMenuItem
        Caption = 'E&xit'
        Hint = 'Close the order list'
        ShortCut = 32883
        OnClick = ExitItemClick
      end
    end
    object ViewMenu: TMenuItem
      Caption = '&View'
      object RefreshItem: TMenuItem
        Caption = '&Refresh'
        ShortCut = 116
      end
    end
  end
  object OrderPopup: TPopupMenu
    Left = 640
    Top = 80
    object CopyNumberItem: TMenuItem
      Caption = 'Copy order &number'
    end
  end
  object Actions: TActionList
    Left = 680
    Top = 80
    object NewOrderAction: TAction
      Category = 'Orders'
      Caption = '&New order'
      Hint = 'New order|Starts an empty order'
      ShortCut = 16462
      OnExecute = NewOrderActionExecute
    end
    object DeleteOrderAction: TAction
      Category = 'Orders'
      Caption = '&Delete order'
      Hint = 'Delete the selected order'
      ShortCut = 16430
      OnExecute = DeleteOrderActionExecute
      OnUpdate = DeleteOrderActionUpdate
    end
  end
  object Images: TImageList
    Left = 720
    Top = 80
    Bitmap = {
      494C010102000400040010001000FFFFFFFFFF10FFFFFFFFFFFFFFFF424D3600
      0000000000003600000028000000400000001000000001002000000000000010
      00000000000000000000000000000000}
  end
  object Lang: TXKTLang
    Left = 760
    Top = 80
    ActiveLanguage = 'English'
    Languages.Strings = (
      'English'
      'German')
    LangFile = 'orders.ini'
    ScanLngFile = True
    UseCharset = False
    ResStrings.Strings = (
      '1=Delete order %d?'
      '2=%d orders, total %s'
      'unsaved=The order has unsaved changes.|Save them now?')
    Version = '1.31'
  end
end
