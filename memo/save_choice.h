#pragma once

namespace mbp {

// What the user chose when a memo could not be saved as it stands.
enum class SaveChoice { KeepEditing, SaveAnyway, Discard };

} // namespace mbp
