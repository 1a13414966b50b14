object THeaderControl
Sections=<item Width=4 Width=1 end>end