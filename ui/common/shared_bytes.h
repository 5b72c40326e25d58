#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quorvel::ui {

/// A log's bytes handed from one window to another without a copy: whoever holds it keeps the
/// bytes alive and unchanged.
struct SharedBytes {
  std::shared_ptr<const void> owner;
  std::string_view bytes;

  /// Takes over text.
  static SharedBytes Own(std::string text) {
    auto owned = std::make_shared<const std::string>(std::move(text));
    return {owned, *owned};
  }
};

}  // namespace quorvel::ui
