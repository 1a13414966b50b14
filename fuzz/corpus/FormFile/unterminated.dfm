object Form1: TForm
  Caption = 'unterminated
end
