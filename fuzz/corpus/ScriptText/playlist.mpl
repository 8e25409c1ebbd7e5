Music\Town.mp3
Music\Night.mp3
