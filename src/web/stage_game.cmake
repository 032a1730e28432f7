# Copies the pictures and sounds of the game folder FROM into TO.
file(GLOB files ${FROM}/*.bmp ${FROM}/*.wav)
file(COPY ${files} DESTINATION ${TO})
