# the inn
Inn.mp3
Fuzz.MPL
