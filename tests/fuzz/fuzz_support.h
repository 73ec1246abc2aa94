#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace glimmerfen::fuzz {

// Gives this process a folder of its own under the temp folder and makes it both the working
// directory (where the game writes its trace files) and GLIMMERFEN_HOME (where it looks for the
// legacy save and the session file), so that concurrent jobs never share a file. Paths on the
// command line (inputs, corpus folders, -dict, -artifact_prefix) are first made absolute, and
// crashes land in the folder the target was started from unless -artifact_prefix says otherwise.
// Also silences std::cout, which the readers print to on every refusal.
void enter_scratch_folder(const std::string& target, int* argc, char*** argv);

std::string as_text(const std::uint8_t* data, std::size_t size);

// Empties the scratch folder: trace files would otherwise grow for the whole run.
void clear_scratch_folder();

// Replaces the data folder's content with one file holding `content`, dropping whatever the
// previous input left (a file moved aside, a session file removed) and the trace files.
void lay_data_file(const std::filesystem::path& name, const std::string& content);

// Reports a broken promise of a reader as a crash, which libFuzzer keeps with its input.
[[noreturn]] void fail(const std::string& what);

}  // namespace glimmerfen::fuzz
