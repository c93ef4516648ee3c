#pragma once
// The automation driver: one command a line in, one JSON object a line out.
// Built-in commands: advance S, down X Y, move X Y, up X Y, tap X Y, back, key NAME, hover X Y,
// rclick X Y, state [player], node PATH, screenshot PATH, clock +MS, quit. Game code extends it
// with state fields and commands. A bad command answers {"error": "..."} and the session goes on.

#include <cJSON.h>

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace ze {

class Driver {
  public:
    // Adds fields to the object answered by `state` (called in the order registered).
    using StateProvider = std::function<void(cJSON* state)>;
    // A command: fills `reply` (an object) or sets *error. Args are the words after the name.
    using Command =
        std::function<bool(const std::vector<std::string>& args, cJSON* reply, std::string* error)>;

    static Driver* getInstance();
    void addStateProvider(const std::string& name, StateProvider provider);
    void removeStateProvider(const std::string& name);
    // Adds fields to the short answer of `state player`: only what a player sees and needs.
    void addPlayerStateProvider(const std::string& name, StateProvider provider);
    void addCommand(const std::string& name, Command command);
    // Told of every command that succeeded (built-in or added), with its words, the name
    // first, after it ran. One observer; an empty function removes it.
    using CommandObserver = std::function<void(const std::vector<std::string>& words)>;
    void setCommandObserver(CommandObserver observer) { m_observer = std::move(observer); }

    // Runs one command line; returns the JSON reply (no newline). Sets *quit on "quit".
    std::string execute(const std::string& line, bool* quit);
    // Reads lines until end of input or quit, writing one reply per line.
    void runSession(std::istream& in, std::ostream& out);

    // Builds the `state` object (caller deletes it with cJSON_Delete).
    cJSON* buildState();
    // Builds the `state player` object (caller deletes it).
    cJSON* buildPlayerState();
    // `item` as one line of JSON, as cJSON_PrintUnformatted prints it, with every string
    // mended into valid UTF-8.
    static std::string printJson(const cJSON* item);

  private:
    std::vector<std::pair<std::string, StateProvider>> m_providers;
    std::vector<std::pair<std::string, StateProvider>> m_playerProviders;
    std::vector<std::pair<std::string, Command>> m_commands;
    CommandObserver m_observer;
};

}  // namespace ze
