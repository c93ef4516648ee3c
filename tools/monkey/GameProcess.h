#pragma once
// The real game as a child process speaking the automation driver: commands on its standard
// input, one JSON answer a line on its standard output, its log in a file that is read as it
// grows.
#include <cjson/cJSON.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/process/GameProcess.h"

namespace monkey {

class Game {
  public:
    bool start(const std::string& binary, const std::vector<std::string>& args,
               const std::string& logPath) {
        zprocess::Launch launch{binary, args, logPath, true};
        if (!game_.start(launch)) return false;
        log_ = fopen(logPath.c_str(), "r");
        return log_ != nullptr;
    }

    // Sends one command and answers its reply, waiting as long as it takes (nullptr when the
    // game is gone).
    cJSON* send(const std::string& command) { return game_.ask(command, -1).release(); }

    // Sends a line without waiting for its answer.
    bool sendOnly(const std::string& command) { return game_.send(command); }

    // Log lines written since the last call.
    std::vector<std::string> newLogLines() {
        std::vector<std::string> lines;
        if (!log_) return lines;
        char buf[4096];
        clearerr(log_);
        while (fgets(buf, sizeof buf, log_)) {
            pending_ += buf;
            if (!pending_.empty() && pending_.back() == '\n') {
                pending_.pop_back();
                lines.push_back(pending_);
                pending_.clear();
            }
        }
        return lines;
    }

    // Resident memory of the game in MiB and KiB, -1 when unknown.
    long residentMiB() const {
        long kb = residentKiB();
        return kb < 0 ? -1 : kb / 1024;
    }
    long residentKiB() const { return game_.residentKiB(); }

    // Ends the game at once, as a crash or the system would.
    void killNow() {
        game_.killWith(SIGKILL);
        game_.finish(0);
        closeLog();
    }

    // Quits the game, killed when it lingers 5 s; answers its wait status.
    int finish() {
        int status = game_.finish(5000);
        closeLog();
        return status;
    }

    ~Game() { closeLog(); }

  private:
    void closeLog() {
        if (log_) fclose(log_);
        log_ = nullptr;
    }

    zprocess::GameProcess game_;
    FILE* log_ = nullptr;
    // Start of a line whose newline has not been read yet, kept for the next fgets or call.
    std::string pending_;
};

inline double num(const cJSON* o, const char* name, double fallback = 0) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, name);
    return cJSON_IsNumber(v) ? v->valuedouble : fallback;
}
inline const cJSON* obj(const cJSON* o, const char* name) {
    return cJSON_GetObjectItemCaseSensitive(o, name);
}
inline std::string str(const cJSON* o, const char* name) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, name);
    return cJSON_IsString(v) ? v->valuestring : "";
}

}  // namespace monkey
