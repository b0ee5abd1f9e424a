// The little state that outlives a scene: plain process-wide integers with
// fixed starting values. Nothing saves them; every launch starts afresh.
#pragma once

extern int MUSIC; // 1: sound on, 0: sound off (only exactly 1 means on)

// The character picked in the carousel; a pick writes all three.
extern int SELECTED_CHAR_1;
extern int SELECTED_CHAR_2;
extern int SELECTED_CHAR_3;

// Starting pictures of the studio's layers: 1 to 9 picks picture 01 to 09,
// anything else leaves the layer as the studio builds it.
extern int BRIDGE_HAIR;
extern int BRIDGE_EYES;
extern int BRIDGE_EYEBROW;
extern int BRIDGE_EYELESH;
extern int BRIDGE_EYESHADOW;
extern int BRIDGE_LIPS;
extern int BRIDGE_BLUZER;
extern int BRIDGE_EARINGS;
extern int BRIDGE_NECKLACE;
extern int BRIDGE_DRESS; // picks the cap's picture

// Puts every global back to its starting value (tests start each case fresh).
void resetGameGlobals();
