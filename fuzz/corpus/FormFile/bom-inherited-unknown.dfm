inherited Form2: TForm2
  Caption = 'x'
  object Unknown1: TSomethingNew
    Wild = 'text'
    Count = 3
  end
end
