// The engine's sound layer: a voice channel, a sound-effect channel, a
// system-sound channel, background music, eight looped-effect channels with
// timed fades and a crossfade, and a pool of eight one-shot sounds. Levels
// follow the player's volume settings through a fixed 32-step curve.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int LOOP_SE_CHANNELS = 8;
constexpr int SOUND_POOL_SIZE = 8;
constexpr int LOOP_SE_FULL = 65536;
constexpr int BGM_FADE_START = 3000;

struct LoopSeChannel {
  int handle = -1;
  int32_t volume = 0;  // 0-65536
  int32_t step = 0;    // added each frame; 0 steady
  std::string name;    // the effect started on the channel
  uint32_t started = 0;  // when, in loops started so far
};

// A one-shot sound that started while the master volume rose, with the
// volume it plays at.
struct RampFollower {
  int handle = -1;
  int volume = 0;
};

struct SoundChannels {
  int voice = -1;
  int se = -1;
  int system_se = -1;
  int bgm = -1;
  int32_t bgm_fade_counter = 0;
  int32_t bgm_fade_step = 0;
  int32_t sound_active = 0;
  uint8_t sound_ready = 0;
  std::array<LoopSeChannel, LOOP_SE_CHANNELS> loop{};
  int32_t crossfade_index = 0;
  uint32_t loops_started = 0;
  std::array<int, SOUND_POOL_SIZE> pool{-1, -1, -1, -1, -1, -1, -1, -1};
  // After the window regains the focus the master volume rises from 0 to
  // G90 over G90 milliseconds, across frames.
  bool master_ramping = false;
  int master_ramp_start_ms = 0;
  int ramp_master = 0;  // the master volume the levels use while it rises
  // Voices, effects, system and pooled sounds that started during the rise:
  // their levels follow it until it ends, so they end at their full level.
  std::vector<RampFollower> ramp_followers;
};

extern SoundChannels g_sound;

// G90, or while it rises after the window regained the focus, where it is.
int master_volume();
int volume_to_level(int volume);
void init_sound();
bool is_voice_muted(const std::string& name);
int character_voice_volume(const std::string& name);
void play_voice(const std::string& name);
void stop_voice();
void stop_se();
bool is_voice_playing();
bool is_se_playing();
void play_se(const std::string& name);
void play_system_se(int n);
void play_bgm(int n);
void start_bgm_fade_out(int step);
void play_loop_se(const std::string& name, int channel);
void fade_in_loop_se(const std::string& name, int channel, int time_ms);
void fade_out_loop_se(int channel, int time_ms);
void crossfade_loop_se(const std::string& name, int time_ms);
void stop_loop_se(int channel);
void fade_out_se();
void play_pooled_sound(const std::string& name);
void reap_pooled_sounds();
void update_sound_volumes();
void sound_frame_update();
