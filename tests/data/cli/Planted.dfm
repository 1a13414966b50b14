object PlantedForm: TForm
  Caption = 'Planted'
  object OkButton: TButton
    Caption = '&OK'
    Hint = 'Confirm'
  end
  object NameEdit: TEdit
    Text = 'name'
  end
  object Header: THeaderControl
    Sections = <
      item
        Text = 'A'
      end
      item
        Text = 'B'
      end>
  end
  object NewLabel: TLabel
    Caption = 'New text'
  end
  object PipeLabel: TLabel
    Caption = 'Left'#10'Right'
  end
  object Menu1: TMainMenu
    object ExitItem: TMenuItem
      Caption = 'E&xit'
    end
  end
  object XKTLang1: TXKTLang
    ActiveLanguage = 'English'
    LangFile = 'planted.ini'
    ScanLngFile = True
    UseCharset = False
    ResStrings.Strings = (
      'ResourceStringNamesAreCutAtThirtyCharacters=cut'
      'ResourceStringNamesAreCutAtThirtyBytes=collides')
  end
end
