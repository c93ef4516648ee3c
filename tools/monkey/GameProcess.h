#pragma once
// The real game as a child process speaking the automation driver: commands on its standard
// input, one JSON answer a line on its standard output, its log in a file.
#include <cjson/cJSON.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace monkey {

class Game {
  public:
    bool start(const std::string& binary, const std::vector<std::string>& args,
               const std::string& logPath) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (logFd < 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(logFd, 2);
            close(in[1]);
            close(out[0]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(binary.c_str()));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            setenv("SDL_VIDEODRIVER", "dummy", 0);
            setenv("SDL_AUDIODRIVER", "dummy", 0);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(logFd);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
        log_ = fopen(logPath.c_str(), "r");
        return to_ && from_ && log_;
    }

    // Sends one command and answers its reply (nullptr when the game is gone).
    cJSON* send(const std::string& command) {
        if (!to_) return nullptr;
        if (fprintf(to_, "%s\n", command.c_str()) < 0 || fflush(to_) != 0) return nullptr;
        std::string line;
        int c;
        while ((c = fgetc(from_)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
        if (c == EOF && line.empty()) return nullptr;
        return cJSON_Parse(line.c_str());
    }

    // Log lines written since the last call.
    std::vector<std::string> newLogLines() {
        std::vector<std::string> lines;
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

    // Resident memory of the game in MiB (from /proc), -1 when unknown.
    long residentMiB() const {
        long kb = residentKiB();
        return kb < 0 ? -1 : kb / 1024;
    }

    // Resident memory of the game in KiB (from /proc), -1 when unknown.
    long residentKiB() const {
        if (pid_ <= 0) return -1;
        FILE* f = fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
        if (!f) return -1;
        char line[256];
        long kb = -1;
        while (fgets(line, sizeof line, f))
            if (sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
        fclose(f);
        return kb;
    }

    // Ends the game at once, as a crash or the system would.
    void killNow() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        closeAll();
    }

    // Sends a line without waiting for its answer.
    bool sendOnly(const std::string& command) {
        return to_ && fprintf(to_, "%s\n", command.c_str()) >= 0 && fflush(to_) == 0;
    }

    ~Game() { killNow(); }

    int finish() {
        if (to_) {
            fprintf(to_, "quit\n");
            fclose(to_);
            to_ = nullptr;
        }
        int status = 0;
        if (pid_ > 0) {
            for (int i = 0; i < 500; ++i) {
                if (waitpid(pid_, &status, WNOHANG) == pid_) return status;
                usleep(10000);
            }
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        closeAll();
        return status;
    }

  private:
    void closeAll() {
        if (to_) fclose(to_);
        if (from_) fclose(from_);
        if (log_) fclose(log_);
        to_ = nullptr;
        from_ = nullptr;
        log_ = nullptr;
    }

    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    FILE* log_ = nullptr;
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
