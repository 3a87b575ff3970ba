#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where the example gets its pictures and sound. Bad input throws std::runtime_error.

struct VideoSource {
  int width = 0;
  int height = 0;
  double frame_rate = 0;
  double pixel_aspect = 1;
  bool progressive = true;
  bool top_field_first = false;

  // Gives the next frame as Y, Cr and Cb planes, or false at the end.
  std::function<bool(std::vector<uint8_t>& frame)> read;
};

struct AudioSource {
  int channels = 0;
  int sample_rate = 0;

  // Gives up to `length` samples of each channel, interleaved; none at the end.
  std::function<std::vector<int16_t>(size_t length)> read;
};

// 4:2:0 YUV4MPEG2. The name "-" stands for standard input.
VideoSource open_y4m(const std::string& name);

// 16-bit PCM.
AudioSource open_wav(const std::string& name);

// Colour bars over a scrolling pattern, with a bouncing ball.
VideoSource test_card(int width, int height, double frame_rate, int frames);

// Stereo, 440 Hz.
AudioSource test_tone(int sample_rate, int seconds);
