/*
 * Serves the media player tokens from the attached Winamp link, loading the track's tags at the
 * start of a line and then reading one field per token.
 */
#include "sources/media_player.h"

namespace pixelune {
namespace {

// In the order of WinampField.
constexpr TokenRule kTokens[] = {
    {"%%winamp_total"},   {"%%winamp_position"}, {"%%winamp_sample"},    {"%%winamp_bit"},
    {"%%winamp_t_total"}, {"%%winamp_t_ecoule"}, {"%%winamp_t_restant"}, {"%%winamp_titre"},
    {"%%winamp_artiste"}, {"%%winamp_album"},    {"%%winamp_annee"},     {"%%winamp_genre"},
    {"%%winamp_comment"}, {"%%winamp_s_total"},  {"%%winamp_s_ecoule"},  {"%%winamp_s_restant"},
};

}  // namespace

std::span<const TokenRule> MediaPlayerSource::Tokens() const {
  return kTokens;
}

bool MediaPlayerSource::BeginLine() {
  if (!winamp_) return false;
  winamp_->LoadWinampTrackInfo();
  return true;
}

std::string_view MediaPlayerSource::Read(std::size_t token, int) {
  // The cast relies on kTokens and WinampField having the same order. The text is kept in value_
  // because the returned view points into it.
  value_ = winamp_->Value(static_cast<WinampField>(token));
  return value_;
}

}  // namespace pixelune
