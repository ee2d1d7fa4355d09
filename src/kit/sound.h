// The kit's sounds: one float mixer, 48 kHz stereo, every voice resampled.
// With an audio device the mixer runs in the device's callback; headless or
// without a device the same mixer runs silent on the kit's clock, so sounds
// end and loop exactly as they would be heard.
//
// A stream sound is a cyclic buffer of 16-bit PCM that kit code writes while
// it plays (stream music, movie audio): written ahead of its play cursor, it
// plays as long as its writer keeps up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

constexpr int DX_PLAYTYPE_BACK = 1;  // once, in the background
constexpr int DX_PLAYTYPE_LOOP = 3;  // looping back to the loop point
constexpr int MIXER_RATE = 48000;
constexpr int SOUND_SILENT_HUNDREDTHS = -10000;

// Ogg Vorbis through the kit's file layer; -1 when missing or damaged. Short
// sounds are decoded at once, long ones ahead of play. The buffer count and
// the 3D flag are taken for the engine's calls and not used.
int LoadSoundMem(const char* path, int buffer_count = 3, int unused = -1);
// Why the last LoadSoundMem gave -1 for a file it found (as "not an Ogg
// Vorbis file"); empty when it loaded or found no file. The engine reports
// it under the name the game asked for.
const std::string& last_sound_load_problem();
// top_position_flag 1 plays from the start, 0 from where the sound stopped.
int PlaySoundMem(int handle, int play_type, int top_position_flag = 1);
int StopSoundMem(int handle);
int CheckSoundMem(int handle);  // 1 while playing, 0 not, -1 for no sound
// Level 0-255 (clamped): trunc(1000 * log10(level / 255)) hundredths of a
// decibel, 0 silent.
int ChangeVolumeSoundMem(int level, int handle);
// Attenuation in hundredths of a decibel (0 loudest, -10000 and below silent).
int SetVolumeSoundMem(int hundredths, int handle);
int GetVolumeSoundMem(int handle);
int SetLoopPosSoundMem(int milliseconds, int handle);
int DeleteSoundMem(int handle, int log_out_flag = 0);
// Lets the mixer ramp the sound to silence over that many milliseconds and
// free it; the handle is gone at once.
int FadeOutAndDeleteSoundMem(int handle, int milliseconds);
int InitSoundMem();  // deletes every sound

// Stream sounds: frames of channels (1 or 2) 16-bit samples at rate.
int MakeStreamSoundMem(int rate, int channels, int frames);
// Copies frames into the cyclic buffer at frame_offset, wrapping at its end.
int WriteStreamSoundMem(int handle, int frame_offset, const int16_t* samples, int frames);
int GetStreamSoundPosition(int handle);  // the play cursor, in frames
int SetStreamSoundPosition(int handle, int frame);

// Device life, from DxLib_Init and DxLib_End, and the frame's upkeep: long
// sounds decoded ahead, finished voices freed, and without a device the mix
// advanced to the kit's clock.
void start_sound_device();
void stop_sound_device();
void service_sounds();

// Tests read the mix of a run without a device: interleaved stereo floats.
void capture_mix(bool on);
std::vector<float> take_mix_capture();

}  // namespace kit
