// The reminder sound through the player the UI injects.
#include "orb/sound.h"

namespace orb {

void NDSoundAndVibrateUtil::setPlayer(Player) {}
void NDSoundAndVibrateUtil::playSoundAndVibrateReminder() {}

}  // namespace orb
