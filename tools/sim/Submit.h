#pragma once
// `zestoria-sim submit` and `zestoria-sim status`: a sweep as a Slurm array job, and its
// progress.

#include <string>
#include <vector>

namespace sim {

// Runs argv (no shell) and collects its standard output and error; answers the exit status
// (128 + the signal when it was killed, -1 when it could not be started).
int runCommand(const std::vector<std::string>& argv, std::string* out, std::string* err);

int submitMain(const std::vector<std::string>& args);
int statusMain(const std::vector<std::string>& args);

}  // namespace sim
