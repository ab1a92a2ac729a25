OziExplorer Track Point File Version 2.1
WGS 84
Altitude is in Feet
Reserved 3
0,2,255,Track,0,0,2,8421376
3
-22.900000,-43.200000,0,100.0,45000.5,,
-22.901000,-43.199000,1,110.0,45000.6,,
-22.902000,-43.198000,0,-777,45000.7,,
