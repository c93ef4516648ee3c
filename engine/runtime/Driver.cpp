/*
 * Runs text commands against the live game and answers them with JSON text. A line read by the
 * session loop is trimmed, split at white space and matched by its first word, against the
 * built-in table first and then against the commands the game registered. A handler checks its
 * words, acts on the runtime, director or touch dispatcher, and builds a cJSON tree that is
 * printed and freed in one helper; failures become an object with an "error" field. State replies
 * begin with engine fields, after which the registered providers add theirs. The touch commands
 * share one flag, so a press has to be ended before another can start.
 */
#include "engine/runtime/Driver.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/base/TextProvider.h"
#include "engine/base/Touch.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Clock.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace ze {

namespace {

// The longest single advance: a day of virtual time.
constexpr double kMaxAdvanceSeconds = 86400;
// The farthest the clock moves in one command: ten years.
constexpr uint64_t kMaxClockStepMs = 10ull * 366 * 24 * 3600 * 1000;

// Floats are reported to a thousandth, so that 0.1f reads as 0.1.
double rounded(double v, double unit = 1000.0) {
    // `unit` is the number of steps in one. 0.1f is about 0.10000000149, which times 1000 rounds
    // to 100 and divides back to 0.1. Infinities and not-a-number pass through unchanged and are
    // printed as null.
    return std::round(v * unit) / unit;
}

cJSON* pair(double a, double b) {
    // The caller owns the array; describeNode hands it on to the object it fills, which then frees
    // it.
    cJSON* arr = cJSON_CreateArray();
    cJSON_AddItemToArray(arr, cJSON_CreateNumber(rounded(a)));
    cJSON_AddItemToArray(arr, cJSON_CreateNumber(rounded(b)));
    return arr;
}

// The characters the word splitter skips (isspace in the C locale); trimming and splitting must
// agree, or a line of only a form feed would trim to one word and split to none.
constexpr const char* kSpace = " \t\n\v\f\r";

std::string trim(const std::string& s) {
    // A string of nothing but space has no first character to find and gives "". Otherwise both
    // positions are inclusive, hence the + 1: " ab " has b = 1 and e = 2, so two characters are
    // kept.
    size_t b = s.find_first_not_of(kSpace);
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(kSpace);
    return s.substr(b, e - b + 1);
}

// Valid UTF-8 without NUL bytes: every byte that does not start or continue a well-formed
// sequence (and every NUL) becomes U+FFFD, so that text from a command line always makes valid
// JSON.
std::string validText(const std::string& s) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        size_t len = 0;
        uint32_t cp = 0;
        // A length of 0 marks a byte that cannot start a sequence. NUL gets it here; stray
        // continuation bytes, 0xC0, 0xC1 and everything above 0xF4 keep it by matching no branch
        // below.
        if (c == 0) {
            len = 0;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // The lead byte tells the length, and the mask keeps its payload bits. For C3 A9, cp
            // starts as 3 and becomes 3 << 6 | 0x29 = 0xE9. C0 and C1 are left out of the range
            // because they could only begin overlong forms.
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        // The length is checked against the end before any continuation byte is read, so a
        // sequence cut off at the end of the text is refused without reading past it.
        bool good = len > 0 && i + len <= n;
        for (size_t k = 1; good && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                good = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (good && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                     (cp >= 0xD800 && cp <= 0xDFFF)))
            good = false;
        if (good) {
            out.append(s, i, len);
            i += len;
        } else {
            // Only one byte is skipped, so the bytes after a broken start are examined again and a
            // valid character among them survives. E2 82 41 gives two replacement characters and
            // then "A".
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

std::vector<std::string> splitWords(const std::string& s) {
    // There is no quoting: a word can never hold a space. A command that needs one has to take the
    // whole line, as screenshotCommand does.
    std::vector<std::string> words;
    std::istringstream in(s);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// A decimal number: optional sign, digits with an optional fraction, an optional exponent.
// Hexadecimal, "inf", "nan" and surrounding space are refused.
bool isDecimal(const std::string& s) {
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    // Digits before and after the point share one count, so "5." and ".5" pass while "." and a
    // lone sign do not. An exponent needs digits of its own: "1e" is refused.
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == n;
}

bool parseNumber(const std::string& s, double* out) {
    // strtod alone would also take leading space, hexadecimal, "inf" and "nan", so the form is
    // checked first. A well-formed number can still be too large: "1e999" reads as infinity and is
    // refused below. On failure `*out` is left as it was.
    if (!isDecimal(s)) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool parseInt(const std::string& s, int* out) {
    // A leading minus is allowed, a plus is not. A lone "-" and the empty string both have a size
    // equal to `sign` and are refused.
    size_t sign = !s.empty() && s[0] == '-' ? 1 : 0;
    if (s.size() == sign || s.find_first_not_of("0123456789", sign) != std::string::npos)
        return false;
    char* end = nullptr;
    // strtol reports overflow through errno but does not reset it on success, so an older ERANGE
    // would otherwise refuse a good number. The INT32 limits are still needed where long has 64
    // bits.
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

// A string as JSON. Text that may have come from outside (a label, a file name, a word of a
// command) is mended into valid UTF-8 first; plain ASCII, which is all the game writes itself,
// goes straight through.
void printString(const char* s, std::string* out) {
    out->push_back('"');
    if (s) {
        const char* p = s;
        while (*p && static_cast<unsigned char>(*p) < 0x80) ++p;
        // Declared outside the branch because `s` may point into it for the rest of the printing.
        std::string mended;
        if (*p) {
            mended = validText(s);
            s = mended.c_str();
        }
        static const char kHex[] = "0123456789abcdef";
        for (const char* c = s; *c; ++c) {
            const auto u = static_cast<unsigned char>(*c);
            if (u >= 0x20 && u != '"' && u != '\\') {
                // Characters that need no escape are copied as one run. `c` stops on the run's
                // last character, hence the + 1 in the length, and the loop's own step then moves
                // past it.
                const char* run = c;
                while (c[1] && static_cast<unsigned char>(c[1]) >= 0x20 && c[1] != '"' &&
                       c[1] != '\\')
                    ++c;
                out->append(run, static_cast<size_t>(c - run + 1));
                continue;
            }
            out->push_back('\\');
            switch (u) {
                case '"':
                    out->push_back('"');
                    break;
                case '\\':
                    out->push_back('\\');
                    break;
                case '\b':
                    out->push_back('b');
                    break;
                case '\f':
                    out->push_back('f');
                    break;
                case '\n':
                    out->push_back('n');
                    break;
                case '\r':
                    out->push_back('r');
                    break;
                case '\t':
                    out->push_back('t');
                    break;
                default:
                    out->append("u00");
                    out->push_back(kHex[u >> 4]);
                    out->push_back(kHex[u & 15]);
            }
        }
    }
    out->push_back('"');
}

// d as printf's "%.<precision>g" writes it in the C locale; returns the end. (libc++ before
// version 17, the browser build's, has no floating-point to_chars; the process never changes its
// numeric locale, so snprintf writes the same characters there.)
char* writeGeneral(char* first, char* last, double d, int precision) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::to_chars(first, last, d, std::chars_format::general, precision).ptr;
#else
    const int room = static_cast<int>(last - first);
    // snprintf returns the length the full text would have, which may exceed the room; the clamp
    // keeps the returned end inside the buffer, on the terminating NUL.
    const int n = std::snprintf(first, static_cast<size_t>(room), "%.*g", precision, d);
    return first + std::clamp(n, 0, room - 1);
#endif
}

// A number as cJSON prints it: 15 significant digits when they read back as the same double
// (within one epsilon, as cJSON compares), else 17; not-a-number and infinities as null.
// Whole numbers below 10^15 print their digits as they are.
void printNumber(const cJSON* item, std::string* out) {
    const double d = item->valuedouble;
    char buf[40];
    if (std::isnan(d) || std::isinf(d)) {
        out->append("null");
        return;
    }
    if (std::fabs(d) < 1e15 && d == std::trunc(d)) {
        // Negative zero needs its own case, since the conversion to an integer below would drop
        // the sign.
        if (d == 0 && std::signbit(d)) {
            out->append("-0");
            return;
        }
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
        out->append(buf, r.ptr);
        return;
    }
    // One byte is held back for the NUL that strtod needs. The second attempt, with 17 digits, is
    // appended by its end pointer and needs none.
    char* end = writeGeneral(buf, buf + sizeof buf - 1, d, 15);
    *end = '\0';
    // What a C reader makes of it (also of an infinity or a subnormal it rounds to).
    char* stop = nullptr;
    const double back = std::strtod(buf, &stop);
    const double largest = std::max(std::fabs(back), std::fabs(d));
    // The tolerance prefers the shorter text: 0.1 + 0.2 gives "0.3" with 15 digits, which reads
    // back about 5.6e-17 away, within 0.3 * DBL_EPSILON (about 6.7e-17), so "0.3" stays. A greater
    // difference calls for 17 digits.
    if (stop != end || !(std::fabs(back - d) <= largest * DBL_EPSILON))
        end = writeGeneral(buf, buf + sizeof buf, d, 17);
    out->append(buf, end);
}

bool printItem(const cJSON* item, std::string* out) {
    // cJSON keeps the kind in the low byte and flags such as "reference" or "constant key" above
    // it, so the type has to be masked before it is compared.
    switch (item->type & 0xFF) {
        case cJSON_NULL:
            out->append("null");
            return true;
        case cJSON_False:
            out->append("false");
            return true;
        case cJSON_True:
            out->append("true");
            return true;
        case cJSON_Number:
            printNumber(item, out);
            return true;
        case cJSON_String:
            printString(item->valuestring, out);
            return true;
        case cJSON_Raw:
            if (!item->valuestring) return false;
            // Raw text goes in without quotes or escapes, so whoever made the item answers for it
            // being JSON; only its UTF-8 is mended.
            out->append(validText(item->valuestring));
            return true;
        case cJSON_Array:
        case cJSON_Object: {
            const bool object = (item->type & 0xFF) == cJSON_Object;
            out->push_back(object ? '{' : '[');
            for (const cJSON* c = item->child; c; c = c->next) {
                if (c != item->child) out->push_back(',');
                if (object) {
                    printString(c->string, out);
                    out->push_back(':');
                }
                // One unprintable item fails the whole tree. The half-written text stays in `out`,
                // and printJson drops it in favour of its fixed error reply.
                if (!printItem(c, out)) return false;
            }
            out->push_back(object ? '}' : ']');
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// The same text as cJSON_PrintUnformatted, mended into valid UTF-8, without printing each
// number twice and scanning it back.
std::string Driver::printJson(const cJSON* item) {
    std::string s;
    s.reserve(2048);  // a player's view or a list of moves in one piece
    if (!item || !printItem(item, &s)) return "{\"error\":\"reply could not be built\"}";
    return s;
}

namespace {

std::string print(cJSON* obj) {
    // Does not free `obj`; ok and errorReply delete the tree after printing.
    return Driver::printJson(obj);
}

std::string errorReply(const std::string& message) {
    cJSON* obj = cJSON_CreateObject();
    // The "error" field has to come first: execute recognises a failed built-in by the reply's
    // opening characters.
    cJSON_AddStringToObject(obj, "error", validText(message).c_str());
    std::string s = print(obj);
    cJSON_Delete(obj);
    return s;
}

cJSON* childTags(const Node* node) {
    cJSON* tags = cJSON_CreateArray();
    // Tags are listed in the order of getChildren, repeated ones included. They are the numbers
    // the node command takes as its path.
    for (Node* c : node->getChildren()) cJSON_AddItemToArray(tags, cJSON_CreateNumber(c->getTag()));
    return tags;
}

void describeNode(const Node* node, cJSON* out) {
    cJSON_AddStringToObject(out, "class", node->getClassName());
    cJSON_AddNumberToObject(out, "tag", node->getTag());
    const Vec2& p = node->getPosition();
    cJSON_AddItemToObject(out, "position", pair(p.x, p.y));
    // A node's position is in its parent's space, so the parent does the conversion; converting
    // with the node itself would apply its own transform too. A node without a parent reports its
    // position unchanged.
    Vec2 world = node->getParent() ? node->getParent()->convertToWorldSpace(p) : p;
    cJSON_AddItemToObject(out, "world", pair(world.x, world.y));
    const Size& size = node->getContentSize();
    cJSON_AddItemToObject(out, "size", pair(size.width, size.height));
    cJSON_AddBoolToObject(out, "visible", node->isVisible());
    cJSON_AddNumberToObject(out, "opacity", node->getOpacity());
    cJSON_AddItemToObject(out, "scale", pair(node->getScaleX(), node->getScaleY()));
    cJSON_AddNumberToObject(out, "rotation", rounded(node->getRotation()));
    cJSON_AddNumberToObject(out, "z", node->getZOrder());
    // The "frame" and "text" fields appear only for nodes that are sprites or provide text, so a
    // reader must expect either to be absent.
    if (auto* sprite = dynamic_cast<const Sprite*>(node))
        cJSON_AddStringToObject(out, "frame", sprite->getDisplayFrameName().c_str());
    if (auto* text = dynamic_cast<const TextProvider*>(node))
        cJSON_AddStringToObject(out, "text", text->getString().c_str());
    cJSON_AddItemToObject(out, "children", childTags(node));
}

void addTimeFields(cJSON* reply) {
    cJSON_AddNumberToObject(reply, "frame", Director::getInstance()->getTotalFrames());
    // Time is kept to a millionth because a thousandth is too coarse for single frames: 1/60 s
    // reads as 0.016667, not 0.017.
    cJSON_AddNumberToObject(reply, "time",
                            rounded(Runtime::getInstance()->getElapsedSeconds(), 1e6));
}

// A touch the driver started and has not ended yet.
bool g_touchDown = false;

// One line of a built-in command: its name, the words after it and the whole line.
struct Call {
    // These are references to execute's own variables, valid only while the command runs. A
    // handler must not keep the Call. `quit` may be null.
    Driver& driver;
    const std::string& cmd;
    const std::vector<std::string>& args;
    const std::string& line;
    bool* quit;
};

// A built-in command: answers with a reply or an error, as one line of JSON.
using Builtin = std::string (*)(const Call& call);

std::string ok(cJSON* reply) {
    // Takes ownership of `reply` and deletes it once printed, so the caller must not touch it
    // afterwards. A command that has set an "ok" field itself keeps its own value.
    if (!cJSON_HasObjectItem(reply, "ok")) cJSON_AddTrueToObject(reply, "ok");
    std::string s = print(reply);
    cJSON_Delete(reply);
    return s;
}

std::string wantArgs(const Call& call, size_t n, const char* usage) {
    // An empty string means the count is right. Handlers call this before anything else, which is
    // what lets them index `args` without a further check.
    if (call.args.size() == n) return "";
    return std::string("usage: ") + usage;
}

bool point(const Call& call, Vec2* p, std::string* err) {
    // Expects at least two words in `args`, so wantArgs has to run first. Both numbers must parse
    // before `*p` is written; otherwise only `*err` is set.
    double x = 0, y = 0;
    if (!parseNumber(call.args[0], &x) || !parseNumber(call.args[1], &y)) {
        *err = call.cmd + ": X and Y must be numbers (design points, origin bottom-left)";
        return false;
    }
    *p = Vec2(static_cast<float>(x), static_cast<float>(y));
    return true;
}

std::string advanceCommand(const Call& call) {
    Runtime* runtime = Runtime::getInstance();
    std::string err = wantArgs(call, 1, "advance SECONDS");
    if (!err.empty()) return errorReply(err);
    double s = 0;
    // Zero is accepted. The upper limit keeps a mistyped number from holding the session in one
    // very long run.
    if (!parseNumber(call.args[0], &s) || s < 0 || s > kMaxAdvanceSeconds)
        return errorReply("advance: SECONDS must be a number from 0 to 86400");
    if (!runtime->isHeadless()) return errorReply("advance: only in headless mode");
    runtime->advance(s);
    cJSON* reply = cJSON_CreateObject();
    addTimeFields(reply);
    return ok(reply);
}

// down, move, up and tap.
std::string touchCommand(const Call& call) {
    Runtime* runtime = Runtime::getInstance();
    TouchDispatcher* touches = TouchDispatcher::getInstance();
    const std::string& cmd = call.cmd;
    std::string usage = cmd + " X Y";
    std::string err = wantArgs(call, 2, usage.c_str());
    if (!err.empty()) return errorReply(err);
    Vec2 p;
    if (!point(call, &p, &err)) return errorReply(err);
    if (cmd == "down") {
        // All touches here use id 0, so a second press before "up" would start the same touch
        // twice. The flag refuses it, and refuses a move or an up with no press before it.
        if (g_touchDown) return errorReply("down: a touch is already down (send up first)");
        g_touchDown = true;
        touches->touchBegan(0, p);
    } else if (cmd == "move") {
        if (!g_touchDown) return errorReply("move: no touch is down");
        touches->touchMoved(0, p);
    } else if (cmd == "up") {
        if (!g_touchDown) return errorReply("up: no touch is down");
        g_touchDown = false;
        touches->touchEnded(0, p);
    } else {
        // A tap begins and ends within this call and therefore leaves the flag alone. With a
        // window no frame is stepped here, so both halves arrive one after the other.
        if (g_touchDown) return errorReply("tap: a touch is already down (send up first)");
        touches->touchBegan(0, p);
        if (runtime->isHeadless()) runtime->step();  // one frame between down and up
        touches->touchEnded(0, p);
    }
    cJSON* reply = cJSON_CreateObject();
    addTimeFields(reply);
    return ok(reply);
}

std::string backCommand(const Call& call) {
    std::string err = wantArgs(call, 0, "back");
    if (!err.empty()) return errorReply(err);
    TouchDispatcher::getInstance()->dispatchKeyBackClicked();
    return ok(cJSON_CreateObject());
}

// background and foreground.
// A key's name as a keyboard delivers it (KeyPress), or false.
bool knownKeyName(const std::string& name) {
    // Expects lower case, which keyCommand sees to. A lone "f" is accepted here as a letter and
    // does not reach the function-key test.
    if (name.size() == 1)
        return (name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9');
    for (const char* n : {"space", "right", "left", "up", "down", "escape", "back", "return",
                          "backspace", "delete", "tab"})
        if (name == n) return true;
    if (name.size() >= 2 && name[0] == 'f') {
        int f = 0;
        return parseInt(name.substr(1), &f) && f >= 1 && f <= 12;
    }
    return false;
}

// key [ctrl+][shift+][alt+]NAME: one key press, delivered as the window delivers it.
std::string keyCommand(const Call& call) {
    std::string err = wantArgs(call, 1, "key [ctrl+][shift+][alt+]NAME");
    if (!err.empty()) return errorReply(err);
    KeyPress key;
    std::string rest = call.args[0];
    // Only ASCII letters are lowered. "Ctrl+A" means the same as "ctrl+a": a capital does not
    // imply shift.
    for (char& c : rest)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    while (true) {
        size_t plus = rest.find('+');
        // Each turn takes one modifier off the front: "ctrl+shift+a" leaves "shift+a", then "a". A
        // plus at the very end stops the loop, so "ctrl+" is looked up as a key name and refused
        // as unknown.
        if (plus == std::string::npos || plus + 1 == rest.size()) break;
        std::string mod = rest.substr(0, plus);
        if (mod == "ctrl")
            key.ctrl = true;
        else if (mod == "shift")
            key.shift = true;
        else if (mod == "alt")
            key.alt = true;
        else
            return errorReply("key: unknown modifier \"" + mod + "\" (ctrl, shift, alt)");
        rest = rest.substr(plus + 1);
    }
    if (!knownKeyName(rest))
        return errorReply("key: unknown key \"" + rest +
                          "\" (a-z, 0-9, space, right, left, up, down, escape, back, return, "
                          "backspace, delete, tab, f1-f12)");
    key.name = rest;
    bool used = TouchDispatcher::getInstance()->dispatchKeyPress(key);
    cJSON* reply = cJSON_CreateObject();
    // A key nobody used is still a successful command; only this field tells the difference.
    cJSON_AddBoolToObject(reply, "used", used);
    return ok(reply);
}

// hover X Y (the pointer with no button down) and rclick X Y (the secondary button pressed
// and let go).
std::string pointerCommand(const Call& call) {
    std::string usage = call.cmd + " X Y";
    std::string err = wantArgs(call, 2, usage.c_str());
    if (!err.empty()) return errorReply(err);
    Vec2 p;
    if (!point(call, &p, &err)) return errorReply(err);
    if (call.cmd == "hover")
        TouchDispatcher::getInstance()->dispatchHover(p);
    else {
        // Both halves are sent at the same point with no frame between them. The primary touch and
        // its flag are not involved.
        TouchDispatcher::getInstance()->dispatchSecondary(p, TouchDispatcher::Secondary::Pressed);
        TouchDispatcher::getInstance()->dispatchSecondary(p, TouchDispatcher::Secondary::Released);
    }
    cJSON* reply = cJSON_CreateObject();
    addTimeFields(reply);
    return ok(reply);
}

std::string lifecycleCommand(const Call& call) {
    Runtime* runtime = Runtime::getInstance();
    std::string err = wantArgs(call, 0, call.cmd.c_str());
    if (!err.empty()) return errorReply(err);
    if (call.cmd == "background")
        runtime->enterBackground();
    else
        runtime->enterForeground();
    cJSON* reply = cJSON_CreateObject();
    // Read back from the runtime after the call rather than taken from the command's name, so the
    // reply shows the state actually reached.
    cJSON_AddBoolToObject(reply, "background", runtime->isInBackground());
    return ok(reply);
}

std::string stateCommand(const Call& call) {
    if (call.args.size() == 1 && call.args[0] == "player")
        return ok(call.driver.buildPlayerState());
    if (!call.args.empty()) return errorReply("usage: state [player]");
    return ok(call.driver.buildState());
}

std::string nodeCommand(const Call& call) {
    std::string err = wantArgs(call, 1, "node TAG[/TAG...]");
    if (!err.empty()) return errorReply(err);
    Node* node = Director::getInstance()->getRunningScene();
    if (!node) return errorReply("node: no running scene");
    const std::string& path = call.args[0];
    // Walks down from the running scene, one tag per level: "110/3" finds the scene's child 110
    // and then that node's child 3. An empty part, as in "110//3" or after a trailing slash, is
    // not a number and ends the command with an error.
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        int tag = 0;
        if (!parseInt(part, &tag))
            return errorReply("node: \"" + path + "\" is not a list of tags like 110/3");
        Node* child = node->getChildByTag(tag);
        if (!child) return errorReply("node: no child with tag " + part + " on the way to " + path);
        node = child;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    cJSON* reply = cJSON_CreateObject();
    describeNode(node, reply);
    return ok(reply);
}

std::string screenshotCommand(const Call& call) {
    // The path is the rest of the line, spaces and all.
    std::string path = trim(call.line.substr(call.cmd.size()));
    // Cutting the command's length off `line` works because execute has trimmed it, so the line
    // starts with the command word.
    if (path.empty()) return errorReply("usage: screenshot PATH");
    if (path.find('\0') != std::string::npos)
        return errorReply("screenshot: the path holds a NUL byte");
    std::string error;
    if (!Runtime::getInstance()->screenshot(path, &error))
        return errorReply("screenshot: " + error);
    cJSON* reply = cJSON_CreateObject();
    // Only the reply gets the mended text; the screenshot itself was given the path's bytes as
    // typed.
    cJSON_AddStringToObject(reply, "path", validText(path).c_str());
    return ok(reply);
}

std::string clockCommand(const Call& call) {
    std::string err = wantArgs(call, 1, "clock +MILLISECONDS");
    if (!err.empty()) return errorReply(err);
    const std::string& arg = call.args[0];
    // The plus is optional. A minus stays in the text and fails the digit test, so the clock
    // cannot be moved back.
    std::string n = arg[0] == '+' ? arg.substr(1) : arg;
    bool digits =
        !n.empty() && n.size() <= 15 && n.find_first_not_of("0123456789") == std::string::npos;
    // At most 15 digits cannot overflow 64 bits, so strtoull needs no range check of its own. The
    // real limit is kMaxClockStepMs, 316224000000.
    uint64_t ms = digits ? std::strtoull(n.c_str(), nullptr, 10) : 0;
    if (!digits || ms > kMaxClockStepMs)
        return errorReply("clock: +MILLISECONDS must be a whole number (forward only)");
    auto* vc = dynamic_cast<VirtualClock*>(Clock::get());
    if (!vc) return errorReply("clock: the clock is real; only headless runs can move it");
    vc->advanceMillis(ms);
    cJSON* reply = cJSON_CreateObject();
    cJSON_AddNumberToObject(reply, "clock", vc->millis());
    return ok(reply);
}

std::string quitCommand(const Call& call) {
    // Two separate signals: the flag ends the session loop after this reply is written, and
    // requestQuit tells the runtime. A caller that passed null gets only the second.
    if (call.quit) *call.quit = true;
    Runtime::getInstance()->requestQuit();
    return ok(cJSON_CreateObject());
}

// The driver's own commands, which the game's cannot replace.
struct BuiltinCommand {
    const char* name;
    Builtin run;
};
// Handlers shared by several names tell them apart by `cmd`, with the last case as a plain else:
// touchCommand takes any name but down, move and up as a tap, pointerCommand any but hover as
// rclick, lifecycleCommand any but background as foreground. A new row that reuses one of them
// needs a branch there. Names must be unique, as execute runs the first match.
const BuiltinCommand kBuiltins[] = {
    {"advance", advanceCommand},
    {"down", touchCommand},
    {"move", touchCommand},
    {"up", touchCommand},
    {"tap", touchCommand},
    {"back", backCommand},
    {"key", keyCommand},
    {"hover", pointerCommand},
    {"rclick", pointerCommand},
    {"background", lifecycleCommand},
    {"foreground", lifecycleCommand},
    {"state", stateCommand},
    {"node", nodeCommand},
    {"screenshot", screenshotCommand},
    {"clock", clockCommand},
    {"quit", quitCommand},
};

}  // namespace

Driver* Driver::getInstance() {
    static Driver instance;
    return &instance;
}

void Driver::addStateProvider(const std::string& name, StateProvider provider) {
    // Registering a name again replaces the provider where it stands, so names stay unique and the
    // order of the reply's fields does not change.
    for (auto& p : m_providers) {
        if (p.first == name) {
            p.second = std::move(provider);
            return;
        }
    }
    m_providers.emplace_back(name, std::move(provider));
}

void Driver::removeStateProvider(const std::string& name) {
    // Erasing invalidates the iterator, hence the immediate return; names are unique, so one match
    // is enough. Player state providers are kept in another list and are not touched.
    for (auto it = m_providers.begin(); it != m_providers.end(); ++it) {
        if (it->first == name) {
            m_providers.erase(it);
            return;
        }
    }
}

void Driver::addCommand(const std::string& name, Command command) {
    // Refused here because execute looks through the built-ins first, so a game command of the
    // same name would never run.
    for (const BuiltinCommand& b : kBuiltins) {
        if (name == b.name) {
            ZLOGE("driver: \"%s\" is a built-in command and cannot be replaced", name.c_str());
            return;
        }
    }
    for (auto& c : m_commands) {
        if (c.first == name) {
            c.second = std::move(command);
            return;
        }
    }
    m_commands.emplace_back(name, std::move(command));
}

cJSON* Driver::buildState() {
    cJSON* state = cJSON_CreateObject();
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    if (scene)
        cJSON_AddStringToObject(state, "scene", scene->getClassName());
    else
        cJSON_AddNullToObject(state, "scene");
    cJSON* layers = cJSON_AddArrayToObject(state, "layers");
    // Without a running scene, "layers" stays an empty array and "scene" is null, so both fields
    // are present either way.
    if (scene) {
        for (Node* child : scene->getChildren()) {
            cJSON* layer = cJSON_CreateObject();
            cJSON_AddStringToObject(layer, "class", child->getClassName());
            cJSON_AddNumberToObject(layer, "tag", child->getTag());
            cJSON_AddItemToObject(layer, "children", childTags(child));
            cJSON_AddItemToArray(layers, layer);
        }
    }
    addTimeFields(state);
    cJSON_AddNumberToObject(state, "clock", Clock::get()->millis());
    // Providers run last, on an object that already holds the engine's fields. cJSON appends a
    // field without replacing one of the same name, so a provider needs names of its own. It must
    // not add or remove state providers while it runs, because that would invalidate this loop.
    for (auto& p : m_providers) {
        if (p.second) p.second(state);
    }
    return state;
}

void Driver::addPlayerStateProvider(const std::string& name, StateProvider provider) {
    for (auto& p : m_playerProviders) {
        if (p.first == name) {
            p.second = std::move(provider);
            return;
        }
    }
    m_playerProviders.emplace_back(name, std::move(provider));
}

cJSON* Driver::buildPlayerState() {
    cJSON* state = cJSON_CreateObject();
    Scene* scene = Director::getInstance()->getRunningScene();
    // "screen" is the class of the scene's first child. The test for children has to come before
    // front(), which is undefined on an empty list.
    if (scene && !scene->getChildren().empty())
        cJSON_AddStringToObject(state, "screen", scene->getChildren().front()->getClassName());
    else
        cJSON_AddNullToObject(state, "screen");
    addTimeFields(state);
    for (auto& p : m_playerProviders) {
        if (p.second) p.second(state);
    }
    return state;
}

std::string Driver::execute(const std::string& rawLine, bool* quit) {
    // Cleared before anything can return, so a caller may reuse one variable from line to line.
    if (quit) *quit = false;
    std::string line = trim(rawLine);
    // Blank lines and lines starting with "#" give an empty reply, which runSession does not write
    // out. A program that waits for an answer to each line must not send them.
    if (line.empty() || line[0] == '#') return "";
    std::vector<std::string> words = splitWords(line);
    if (words.empty()) return "";
    const std::string cmd = words[0];
    std::vector<std::string> args(words.begin() + 1, words.end());
    for (const BuiltinCommand& b : kBuiltins) {
        if (cmd != b.name) continue;
        std::string reply = b.run(Call{*this, cmd, args, line, quit});
        // rfind with position 0 tests only the start of the reply. The observer thus hears of a
        // built-in after it has succeeded, with the command name as the first word.
        if (m_observer && reply.rfind("{\"error\"", 0) != 0) m_observer(words);
        return reply;
    }
    for (auto& c : m_commands) {
        if (c.first != cmd) continue;
        cJSON* reply = cJSON_CreateObject();
        std::string error;
        // An empty function counts as a failure, as does a command that returns false; the
        // half-filled reply is then deleted and the command's own message used, or "NAME: failed"
        // if it gave none.
        bool done = c.second && c.second(args, reply, &error);
        if (!done) {
            cJSON_Delete(reply);
            return errorReply(error.empty() ? cmd + ": failed" : error);
        }
        // ok adds a field to the reply, which needs an object; anything else is deleted and
        // reported as an error.
        if (!cJSON_IsObject(reply)) {
            cJSON_Delete(reply);
            return errorReply(cmd + ": the command built no object");
        }
        if (m_observer) m_observer(words);
        return ok(reply);
    }
    return errorReply("unknown command \"" + cmd + "\"");
}

void Driver::runSession(std::istream& in, std::ostream& out) {
    std::string line;
    while (std::getline(in, line)) {
        bool quit = false;
        std::string reply = execute(line, &quit);
        if (!reply.empty()) {
            out << reply << '\n';
            // Flushed after each reply so that a program at the other end of a pipe can read the
            // answer before it sends its next command.
            out.flush();
            if (!out) break;  // the reader has gone
        }
        if (quit) break;
        // Checked after the reply is out, so the command that ended the game still gets its
        // answer. Reaching the end of the input also leaves the loop, without asking the runtime
        // to quit.
        if (Director::getInstance()->isEnded()) {
            ZLOGI("driver: the game ended; closing the session");
            break;
        }
    }
}

}  // namespace ze
