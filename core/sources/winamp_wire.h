#pragma once
// What both ends of the media player link share: the window class the player answers as,
// the playlist file it writes, and its command numbers. Pixelune's link asks with them, and
// pixelune-mpris answers them in the player's place.

namespace pixelune {

inline constexpr const char* kWinampWindowClass = "Winamp v1.x";
inline constexpr const char* kWinampPlaylistFile = "winamp.m3u";

// Winamp's command numbers (the message's lParam).
enum WinampCommand : int {
  kWinampIsPlaying = 104,      // 1 playing, 3 paused, 0 stopped
  kWinampGetTime = 105,        // wParam 0: position in ms; 1: length in s
  kWinampWritePlaylist = 120,  // writes the playlist file, answers the current index
  kWinampPlaylistLength = 124,
  kWinampPlaylistPosition = 125,
  kWinampGetInfo = 126,  // wParam 0: sample rate; 1: bitrate
};

}  // namespace pixelune
