#include "tools/sim/GameProcess.h"

namespace sim {

// Harmless after an explicit finish, which leaves m_pid at -1 so that the second call returns at
// once.
GameProcess::~GameProcess() {
    finish();
}

bool GameProcess::start(const std::string& binary, const std::vector<std::string>& args,
                        std::string* error) {
    zprocess::Launch launch;
    launch.binary = binary;
    launch.args = {"--headless", "--script", "-"};
    launch.args.insert(launch.args.end(), args.begin(), args.end());
    // A level's frames make and free many small objects (actions, their callbacks, particles):
    // glibc keeps more freed blocks of each size at hand for the thread than its default 7,
    // which saves about 6 % of the game's instructions. How the game plays is not changed.
    launch.env = {"GLIBC_TUNABLES=glibc.malloc.tcache_count=1000"};
    return m_game.start(launch, error);
}

Json GameProcess::ask(const std::string& command, double realTimeout, std::string* why) {
    return m_game.ask(command, static_cast<int>(realTimeout * 1000), why);
}

std::string GameProcess::finish() {
    if (!m_game.running()) return "";
    // A game that lingers 2 s after its quit is killed.
    return zprocess::GameProcess::describe(m_game.finish(2000));
}

}  // namespace sim
