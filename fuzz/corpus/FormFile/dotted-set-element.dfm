object ForซFalse฿ลฮฉm
  CaptScaled = False
  Left = 1.5e3
  Anchors = [akญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญfont.naญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญญSeft, akTop]
 inline Frameๅๅๅๅ2ๅๅๅๅๅๅๅๅๅๅๅๅๅๅๅๅๅๅๅๅๅTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT
  end
end
