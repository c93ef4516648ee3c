#pragma once
// The analytics library's facade. Every call is fire-and-forget on the main thread; the
// desktop stand-in records each call, with its arguments and the time, in a local table
// (zs::Analytics) and sends nothing anywhere.

namespace umeng {

class MobClickCpp {
  public:
    // Starts the session. The application key (24 hexadecimal characters, a setting) is used
    // for the session only and never recorded or logged.
    static void doNotCallItFromYourCode(const char* appKey, const char* channelId);
    static void applicationDidEnterBackground();
    static void applicationWillEnterForeground();
    // Level numbers as decimal text.
    static void startLevel(const char* level);
    static void finishLevel(const char* level);
    static void failLevel(const char* level);
    // An item bought and used: its name, the amount and the price per unit in coins.
    static void use(const char* item, int amount, double price);
    // Coins added to the balance, and where they came from (1: the game).
    static void bonus(double coins, int source);
    // The library's frame hook (installed by MobClickCppDelegate).
    static void mainloop(float dt);
};

}  // namespace umeng
