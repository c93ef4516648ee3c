/*
 * Turns the results of many game runs into per-level statistics, and those into a CSV table, a
 * JSON file and four SVG charts. Runs come straight from the caller or back from a CSV file
 * through readRuns, whose column order has to match what writeRuns puts out. writeReport drives
 * the rest: summarise groups the runs by level in ascending order, and the tables and charts are
 * all made from those summaries. The charts share one coordinate mapping, Frame, and each is built
 * as text in paint order, where a later element covers an earlier one. Files are written one after
 * another, and the first failure ends the report with the earlier files left in place.
 */
#include "tools/sim/Report.h"

#include <cJSON.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace sim {

namespace {

// Takes its argument by value because sorting reorders it. An even count averages the middle two:
// 1, 2, 3, 10 gives 2.5. An empty list gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The mean of the lowest 5 % of the values (at least one value).
double best5(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Rounds up, so 50 values use 3 (2.5 rounded up) and 20 or fewer use just the lowest one.
    size_t n = std::max<size_t>(1, static_cast<size_t>(std::ceil(v.size() * 0.05)));
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += v[i];
    return sum / static_cast<double>(n);
}

// An empty list gives 0 rather than a division by zero, so a level without a single win still gets
// a number in the report.
double mean(const std::vector<double>& v) {
    if (v.empty()) return 0;
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
}

std::string fixed(double v, int digits = 2) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", digits, v);
    return b;
}

// Replaces an existing file. Binary mode keeps "\n" as it is on each platform. The folder has to
// exist already, since opening a stream does not create one.
bool writeText(const std::string& path, const std::string& text, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

// Splits at every comma and knows no quoting, which is why field() blanks commas and quotes before
// text is written. Empty fields are kept: "a,,b" gives three and a trailing comma gives an empty
// last one. Dropping '\r' lets a file with Windows line ends parse too.
std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Causes are free text from the game's failures; keep them one CSV field.
std::string field(std::string s) {
    // Each character is replaced by one space, so the text read back can differ from the original:
    // "a,b" returns as "a b".
    for (char& c : s)
        if (c == ',' || c == '\n' || c == '\r' || c == '"') c = ' ';
    return s;
}

// Seventeen columns, in the order writeRuns prints them and readRuns indexes them. Change all
// three places together; a new column also needs a new accepted field count in readRuns.
const char* const kRunsHeader =
    "level,run,seed,player,mode,outcome,cause,stars,left,moves_used,bonus,score,duration,"
    "real_seconds,limit,end_seconds,replay";

// In these modes shareUsed works out what was used from the amount left, in the others from the
// moves made.
bool timedMode(int mode) {
    return mode == 2 || mode == 4;
}

}  // namespace

// Answers 0 to 1, or -1 when the run says nothing about the limit: it neither won nor failed, or
// it won with no positive limit recorded. A timed win with 15 left of 60 gives 45 / 60 = 0.75; an
// untimed one with 24 moves of 30 gives 0.8. The clamp keeps a win that ends beyond its limit at
// 1.
double shareUsed(const RunResult& r) {
    if (r.outcome == "fail") return 1;
    if (r.outcome != "win" || r.limit <= 0) return -1;
    const double used = timedMode(r.mode) ? r.limit - r.left : r.movesUsed;
    return std::clamp(used / r.limit, 0.0, 1.0);
}

// The ranges adjoin without overlapping. Keep it so: bandOf takes the first match, while
// bandResults would count a level in both of two overlapping bands.
std::vector<Band> targetBands() {
    return {{1, 10, 0.95, 1.0, 0.50}, {11, 60, 0.70, 1.0, 0.60}, {61, 250, 0.25, 0.95, 0.70}};
}

Band bandOf(const std::vector<Band>& bands, int level) {
    for (const Band& b : bands)
        if (level >= b.first && level <= b.last) return b;
    // A level outside the bands gets a band of its own with Band's default limits, so callers need
    // no check for a missing one.
    Band none;
    none.first = none.last = level;
    return none;
}

std::vector<BandResult> bandResults(const std::vector<LevelSummary>& levels,
                                    const std::vector<Band>& bands) {
    // The medians are taken over levels, not runs, so a level played 10 times weighs as much as
    // one played 1000 times.
    std::vector<BandResult> out;
    for (const Band& b : bands) {
        BandResult r;
        r.band = b;
        std::vector<double> shares, ends;
        for (const LevelSummary& s : levels) {
            if (s.level < b.first || s.level > b.last) continue;
            ++r.levels;
            // Adds 1 or 0 from the comparison. Both ends belong to the band, so a rate equal to
            // winLow counts as inside.
            r.winInBand += s.winRate >= b.winLow && s.winRate <= b.winHigh;
            shares.push_back(s.share);
            ends.push_back(s.endSeconds);
        }
        // A band without levels is left out, so the result can be shorter than `bands`. Match
        // entries by their own `band` member, not by index.
        if (!r.levels) continue;
        r.shareMedian = median(shares);
        r.endMedian = median(ends);
        out.push_back(r);
    }
    return out;
}

std::vector<LevelSummary> summarise(const std::vector<RunResult>& runs) {
    // The map's key order makes the summaries ascend by level, which writeReport relies on when it
    // takes the first and last as the ends of the axis. The pointers refer into `runs`, which
    // stays unchanged during the call.
    std::map<int, std::vector<const RunResult*>> byLevel;
    for (const RunResult& r : runs) byLevel[r.level].push_back(&r);
    std::vector<LevelSummary> out;
    for (auto& [level, list] : byLevel) {
        LevelSummary s;
        s.level = level;
        s.runs = static_cast<int>(list.size());
        std::vector<double> stars, left, moves, bonus, duration, share, end;
        for (const RunResult* r : list) {
            // A run with mode 0 does not overwrite a mode already found, and the largest limit is
            // kept, so a run that recorded neither does no harm to the level's values.
            if (r->mode) s.mode = r->mode;
            s.limit = std::max(s.limit, r->limit);
            // The negative answer of shareUsed is left out of the mean. A win at 0.5, a fail and a
            // crash give (0.5 + 1) / 2 = 0.75.
            if (double u = shareUsed(*r); u >= 0) share.push_back(u);
            if (r->outcome == "win") {
                ++s.wins;
                left.push_back(r->left);
                bonus.push_back(r->bonus);
                end.push_back(r->endSeconds);
            }
            // The parentheses pick one of the two counters and the increment applies to it. Every
            // cause other than "limit" is counted under failShuffle.
            if (r->outcome == "fail") (r->cause == "limit" ? s.failLimit : s.failShuffle)++;
            if (r->outcome == "fail" && !r->replay.empty()) s.lostReplays.push_back(r->replay);
            if (r->outcome == "crash") ++s.crashes;
            if (r->outcome == "stall") ++s.stalls;
            // Stars, moves and duration cover just the runs for which ended() holds, so their
            // averages can rest on fewer runs than s.runs.
            if (r->ended()) {
                stars.push_back(r->stars);
                moves.push_back(r->movesUsed);
                duration.push_back(r->duration);
            }
        }
        // Divides by all runs, crashes and stalls included: 8 wins, a fail and a crash give 0.8.
        s.winRate = s.runs ? static_cast<double>(s.wins) / s.runs : 0;
        s.stars = mean(stars);
        s.left = mean(left);
        s.movesMedian = median(moves);
        s.movesBest5 = best5(moves);
        s.bonus = mean(bonus);
        s.duration = mean(duration);
        s.share = mean(share);
        s.endSeconds = median(end);
        out.push_back(s);
    }
    return out;
}

bool writeRuns(const std::string& path, const std::vector<RunResult>& runs, std::string* error) {
    // The table is built in memory first, so the file is opened only once its whole text is ready.
    // Times keep three decimals, so reading them back gives them rounded to the millisecond.
    std::ostringstream o;
    o << kRunsHeader << "\n";
    for (const RunResult& r : runs)
        o << r.level << "," << r.run << "," << r.seed << "," << field(r.player) << "," << r.mode
          << "," << r.outcome << "," << field(r.cause) << "," << r.stars << "," << r.left << ","
          << r.movesUsed << "," << r.bonus << "," << r.score << "," << fixed(r.duration, 3) << ","
          << fixed(r.realSeconds, 3) << "," << r.limit << "," << fixed(r.endSeconds, 3) << ","
          << field(r.replay) << "\n";
    return writeText(path, o.str(), error);
}

// Appends to `*runs` without clearing it, so several files can be gathered in one list. On a
// failure the rows before the bad line stay in it.
bool readRuns(const std::string& path, std::vector<RunResult>* runs, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    // Looks only at the start of the header, so the shorter headers of the older layouts pass as
    // well.
    if (!std::getline(in, line) || line.rfind("level,run,seed", 0) != 0) {
        *error = path + " is not a runs.csv of zestoria-sim";
        return false;
    }
    int n = 1;
    while (std::getline(in, line)) {
        ++n;
        if (line.empty()) continue;
        std::vector<std::string> f = splitCsv(line);
        // 14 fields: written before the limit and the end's seconds were kept; 16: before the
        // replay was.
        if (f.size() != 17 && f.size() != 16 && f.size() != 14) {
            *error = path + ": line " + std::to_string(n) + " has " + std::to_string(f.size()) +
                     " fields, not 17";
            return false;
        }
        // The std::sto functions throw both for text that is no number and for one out of range;
        // either ends the reading with the same message.
        try {
            RunResult r;
            r.level = std::stoi(f[0]);
            r.run = std::stoi(f[1]);
            r.seed = std::stoull(f[2]);
            r.player = f[3];
            r.mode = std::stoi(f[4]);
            r.outcome = f[5];
            r.cause = f[6];
            r.stars = std::stoi(f[7]);
            r.left = std::stoi(f[8]);
            r.movesUsed = std::stoi(f[9]);
            r.bonus = std::stoi(f[10]);
            r.score = std::stoi(f[11]);
            r.duration = std::stod(f[12]);
            r.realSeconds = std::stod(f[13]);
            // Older rows leave these members at RunResult's defaults.
            if (f.size() >= 16) {
                r.limit = std::stoi(f[14]);
                r.endSeconds = std::stod(f[15]);
            }
            if (f.size() == 17) r.replay = f[16];
            // Reached only when every field of the row was converted, so no half-filled run gets
            // into the list.
            runs->push_back(r);
        } catch (const std::exception&) {
            *error = path + ": line " + std::to_string(n) + " has a value that is not a number";
            return false;
        }
    }
    return true;
}

namespace {

// Opens the svg element, and the caller has to append the closing tag. The viewBox equals the
// size, so one unit is one pixel. The title goes in as raw markup, so it must hold no '<' or '&'.
std::string svgHead(int w, int h, const std::string& title) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
           "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " +
           std::to_string(h) +
           "\" font-family=\"sans-serif\" font-size=\"11\">\n<rect width=\"100%\" height=\"100%\" "
           "fill=\"white\"/>\n<text x=\"" +
           std::to_string(w / 2) + "\" y=\"18\" text-anchor=\"middle\" font-size=\"14\">" + title +
           "</text>\n";
}

// Maps levels and values to picture coordinates. Set w and h before use, as they start at 0, and
// keep yMax above 0 because y() divides by it.
struct Frame {
    double left = 50, right = 20, top = 30, bottom = 40, w = 0, h = 0;
    int first = 1, last = 1;
    double yMax = 1;
    // Each level has a slot of equal width and x() gives its centre. With w 900 and levels 1 to 10
    // a slot is 830 / 10 = 83 wide, so x(1) is 91.5. Half levels give slot edges: x(0.5) is 50 and
    // x(10.5) is 880, the two ends of the plot.
    double x(double level) const {
        double span = std::max(1, last - first + 1);
        return left + (level - first + 0.5) * (w - left - right) / span;
    }
    // SVG's y grows downwards, so larger values get smaller results: with h 420 and yMax 1, y(0)
    // is 380, y(0.5) is 205 and y(1) is 30.
    double y(double v) const { return h - bottom - v / yMax * (h - top - bottom); }
    double barWidth() const {
        // Bars fill 80 % of their slot, which leaves gaps between neighbours, and never get
        // thinner than one unit however many levels there are.
        return std::max(1.0, (w - left - right) / std::max(1, last - first + 1) * 0.8);
    }
};

// Draws the axis lines, grid and labels. Call it after the band areas and before the bars, so that
// the grid shows over the areas but not across the bars. With `percent` the values are fractions,
// and 1 is labelled 100%.
std::string axes(const Frame& f, const std::string& yLabel, int yTicks, bool percent) {
    std::ostringstream o;
    o << "<line x1=\"" << f.left << "\" y1=\"" << f.y(0) << "\" x2=\"" << f.w - f.right
      << "\" y2=\"" << f.y(0) << "\" stroke=\"black\"/>\n";
    o << "<line x1=\"" << f.left << "\" y1=\"" << f.top << "\" x2=\"" << f.left << "\" y2=\""
      << f.y(0) << "\" stroke=\"black\"/>\n";
    for (int i = 0; i <= yTicks; ++i) {
        double v = f.yMax * i / yTicks;
        o << "<line x1=\"" << f.left - 4 << "\" y1=\"" << f.y(v) << "\" x2=\"" << f.w - f.right
          << "\" y2=\"" << f.y(v) << "\" stroke=\"#ddd\"/>\n";
        o << "<text x=\"" << f.left - 6 << "\" y=\"" << f.y(v) + 4 << "\" text-anchor=\"end\">"
          << (percent ? fixed(v * 100, 0) + "%" : fixed(v, 0)) << "</text>\n";
    }
    int span = f.last - f.first + 1;
    // Spaces the labels by how many levels are plotted. The first level is labelled in any case,
    // then the multiples of the step: levels 1 to 30 show 1, 5, 10 and so on up to 30.
    int step = span <= 20 ? 1 : span <= 50 ? 5 : span <= 120 ? 10 : 25;
    for (int l = f.first; l <= f.last; ++l)
        if (l == f.first || l % step == 0)
            o << "<text x=\"" << f.x(l) << "\" y=\"" << f.y(0) + 14 << "\" text-anchor=\"middle\">"
              << l << "</text>\n";
    o << "<text x=\"" << (f.left + f.w - f.right) / 2 << "\" y=\"" << f.h - 8
      << "\" text-anchor=\"middle\">level</text>\n";
    // Rotated about its own anchor point, so the label runs upwards and stays centred on the
    // plot's height.
    o << "<text x=\"12\" y=\"" << (f.top + f.y(0)) / 2 << "\" transform=\"rotate(-90 12 "
      << (f.top + f.y(0)) / 2 << ")\" text-anchor=\"middle\">" << yLabel << "</text>\n";
    return o.str();
}

}  // namespace

bool writeReport(const std::string& dir, const std::vector<RunResult>& runs,
                 const std::vector<Band>& bands, std::string* error) {
    std::vector<LevelSummary> levels = summarise(runs);
    std::ostringstream csv;
    csv << "level,mode,runs,wins,win_rate,stars,left,moves_median,moves_best5,bonus,duration,"
           "fail_limit,fail_shuffle,crashes,stalls,limit,share_used,end_seconds\n";
    // Owned by this function. Objects added to it pass into its ownership, so the one cJSON_Delete
    // below frees the whole tree; a return added before that would leak it.
    cJSON* json = cJSON_CreateArray();
    for (const LevelSummary& s : levels) {
        csv << s.level << "," << s.mode << "," << s.runs << "," << s.wins << ","
            << fixed(s.winRate, 3) << "," << fixed(s.stars) << "," << fixed(s.left) << ","
            << fixed(s.movesMedian, 1) << "," << fixed(s.movesBest5, 1) << "," << fixed(s.bonus, 1)
            << "," << fixed(s.duration, 1) << "," << s.failLimit << "," << s.failShuffle << ","
            << s.crashes << "," << s.stalls << "," << s.limit << "," << fixed(s.share, 3) << ","
            << fixed(s.endSeconds, 1) << "\n";
        cJSON* o = cJSON_CreateObject();
        cJSON_AddNumberToObject(o, "level", s.level);
        cJSON_AddNumberToObject(o, "mode", s.mode);
        cJSON_AddNumberToObject(o, "runs", s.runs);
        cJSON_AddNumberToObject(o, "wins", s.wins);
        // Rounded so that the file shows 0.667 instead of a long fraction.
        cJSON_AddNumberToObject(o, "winRate", std::round(s.winRate * 1000) / 1000);
        cJSON_AddNumberToObject(o, "stars", std::round(s.stars * 100) / 100);
        cJSON_AddNumberToObject(o, "left", std::round(s.left * 100) / 100);
        cJSON* moves = cJSON_AddObjectToObject(o, "movesUsed");
        cJSON_AddNumberToObject(moves, "median", s.movesMedian);
        cJSON_AddNumberToObject(moves, "best5", std::round(s.movesBest5 * 10) / 10);
        cJSON_AddNumberToObject(o, "bonus", std::round(s.bonus * 10) / 10);
        cJSON_AddNumberToObject(o, "duration", std::round(s.duration * 10) / 10);
        cJSON* fails = cJSON_AddObjectToObject(o, "failures");
        cJSON_AddNumberToObject(fails, "limit", s.failLimit);
        cJSON_AddNumberToObject(fails, "shuffle", s.failShuffle);
        cJSON_AddNumberToObject(o, "crashes", s.crashes);
        cJSON_AddNumberToObject(o, "stalls", s.stalls);
        cJSON_AddNumberToObject(o, "limit", s.limit);
        cJSON_AddNumberToObject(o, "shareUsed", std::round(s.share * 1000) / 1000);
        cJSON_AddNumberToObject(o, "endSeconds", std::round(s.endSeconds * 10) / 10);
        cJSON* replays = cJSON_AddArrayToObject(o, "replays");
        for (const std::string& f : s.lostReplays)
            cJSON_AddItemToArray(replays, cJSON_CreateString(f.c_str()));
        cJSON_AddItemToArray(json, o);
    }
    // The printed text is a separate allocation: it is copied into a string and then released with
    // cJSON_free. Printing gives null when it fails, and the file then holds an empty list.
    char* text = cJSON_Print(json);
    std::string jsonText = text ? text : "[]";
    cJSON_free(text);
    cJSON_Delete(json);
    if (!writeText(dir + "/levels.csv", csv.str(), error)) return false;
    if (!writeText(dir + "/levels.json", jsonText + "\n", error)) return false;

    Frame f;
    // More than 60 levels get a wider picture so that their bars stay readable.
    f.w = levels.size() > 60 ? 1400 : 900;
    f.h = 420;
    // Without levels the axis still covers level 1, so the charts come out as empty plots.
    f.first = levels.empty() ? 1 : levels.front().level;
    f.last = levels.empty() ? 1 : levels.back().level;

    // Win rate by level, with the target band.
    std::ostringstream win;
    // The bands that hold plotted levels, clipped to the plot's levels.
    std::vector<Band> shown;
    // Takes a copy, so clipping leaves the caller's bands alone. With levels 5 to 80 plotted, the
    // band 1-10 becomes 5-10 and 61-250 becomes 61-80.
    for (Band b : bands) {
        b.first = std::max(b.first, f.first);
        b.last = std::min(b.last, f.last);
        if (b.first <= b.last) shown.push_back(b);
    }
    // Runs from slot edge to slot edge, so neighbouring bands meet without a gap: 10 + 0.5 and 11
    // - 0.5 are the same place. The top comes from `hi`, as y() falls when the value rises.
    auto bandRect = [&](const Frame& fr, const Band& b, double lo, double hi) {
        std::ostringstream o;
        const double x0 = fr.x(b.first - 0.5), x1 = fr.x(b.last + 0.5);
        o << "<rect x=\"" << x0 << "\" y=\"" << fr.y(hi) << "\" width=\"" << x1 - x0
          << "\" height=\"" << fr.y(lo) - fr.y(hi) << "\" fill=\"#cfe8cf\"/>\n";
        return o.str();
    };
    auto bandEdge = [&](const Frame& fr, const Band& b, double v, const char* colour) {
        std::ostringstream o;
        o << "<line x1=\"" << fr.x(b.first - 0.5) << "\" y1=\"" << fr.y(v) << "\" x2=\""
          << fr.x(b.last + 0.5) << "\" y2=\"" << fr.y(v) << "\" stroke=\"" << colour
          << "\" stroke-dasharray=\"6 4\"/>\n";
        return o.str();
    };
    std::string bandNames;
    for (const Band& b : shown)
        bandNames += (bandNames.empty() ? "" : ", ") + std::to_string(b.first) + "-" +
                     std::to_string(b.last) + ": " + fixed(b.winLow * 100, 0) + "-" +
                     fixed(b.winHigh * 100, 0) + " %";
    win << svgHead(static_cast<int>(f.w), static_cast<int>(f.h),
                   "Win rate by level (" + std::to_string(runs.size()) + " runs; target bands " +
                       bandNames + ")");
    // Drawn first so that the grid and the bars lie over the areas.
    for (const Band& b : shown) win << bandRect(f, b, b.winLow, b.winHigh);
    win << axes(f, "win rate", 4, true);
    for (const LevelSummary& s : levels) {
        // Looks in the full bands, not the clipped ones, so a level outside them is coloured by
        // the default limits bandOf gives.
        const Band b = bandOf(bands, s.level);
        bool inBand = s.winRate >= b.winLow && s.winRate <= b.winHigh;
        double top = f.y(s.winRate);
        // The minimum height of 0.5 leaves a sliver for a level with no wins, which keeps it
        // visible. The title element inside the rect is what viewers show as a tooltip.
        win << "<rect x=\"" << f.x(s.level) - f.barWidth() / 2 << "\" y=\"" << top << "\" width=\""
            << f.barWidth() << "\" height=\"" << std::max(0.5, f.y(0) - top) << "\" fill=\""
            << (inBand ? "#4a7" : "#d64") << "\"><title>level " << s.level << ": "
            << fixed(s.winRate * 100, 0) << "% of " << s.runs << "</title></rect>\n";
        // Marks a level whose rate includes crashed or stalled runs, since those lower it without
        // being real losses.
        if (s.crashes || s.stalls)
            win << "<text x=\"" << f.x(s.level) << "\" y=\"" << f.top + 10
                << "\" text-anchor=\"middle\" fill=\"red\">!</text>\n";
    }
    // The band's edges again over the bars, so that it shows where bars cover it.
    for (const Band& b : shown)
        for (double edge : {b.winLow, b.winHigh}) win << bandEdge(f, b, edge, "#383");
    win << "</svg>\n";
    if (!writeText(dir + "/winrate.svg", win.str(), error)) return false;

    // Moves used by level: the median as a bar, the best 5 % as a mark.
    Frame m = f;
    m.yMax = 10;
    // Scaling by the medians alone is enough: the mean of the lowest 5 % is never above the
    // median, so the marks fit as well.
    for (const LevelSummary& s : levels) m.yMax = std::max(m.yMax, s.movesMedian);
    // Rounds up to a full ten, 23.5 to 30 for example. With five ticks each step is then a whole
    // number, and the labels, printed without decimals, are exact.
    m.yMax = std::ceil(m.yMax / 10) * 10;
    std::ostringstream mv;
    mv << svgHead(static_cast<int>(m.w), static_cast<int>(m.h),
                  "Moves used by level: median (bar) and best 5 % (mark)");
    mv << axes(m, "moves used", 5, false);
    for (const LevelSummary& s : levels) {
        double top = m.y(s.movesMedian);
        mv << "<rect x=\"" << m.x(s.level) - m.barWidth() / 2 << "\" y=\"" << top << "\" width=\""
           << m.barWidth() << "\" height=\"" << std::max(0.5, m.y(0) - top)
           << "\" fill=\"#69c\"><title>level " << s.level << ": median " << fixed(s.movesMedian, 1)
           << ", best 5% " << fixed(s.movesBest5, 1) << "</title></rect>\n";
        mv << "<line x1=\"" << m.x(s.level) - m.barWidth() / 2 << "\" y1=\"" << m.y(s.movesBest5)
           << "\" x2=\"" << m.x(s.level) + m.barWidth() / 2 << "\" y2=\"" << m.y(s.movesBest5)
           << "\" stroke=\"#c33\" stroke-width=\"2\"/>\n";
    }
    mv << "</svg>\n";
    if (!writeText(dir + "/moves.svg", mv.str(), error)) return false;

    // Share of the limit used by level, the band's floor behind and the band's median across.
    const std::vector<BandResult> results = bandResults(levels, shown);
    std::string floors;
    for (const Band& b : shown)
        floors += (floors.empty() ? "" : ", ") + std::to_string(b.first) + "-" +
                  std::to_string(b.last) + ": " + fixed(b.shareLow * 100, 0) + " %";
    std::ostringstream sh;
    sh << svgHead(static_cast<int>(f.w), static_cast<int>(f.h),
                  "Share of the limit used by level (a lost run counts 100 %; band median at "
                  "least " +
                      floors + ", dashed: the band's median)");
    // The target has only a floor here, so the area reaches up to 100 %.
    for (const Band& b : shown) sh << bandRect(f, b, b.shareLow, 1.0);
    sh << axes(f, "share of the limit used", 4, true);
    for (const LevelSummary& s : levels) {
        double top = f.y(s.share);
        sh << "<rect x=\"" << f.x(s.level) - f.barWidth() / 2 << "\" y=\"" << top << "\" width=\""
           << f.barWidth() << "\" height=\"" << std::max(0.5, f.y(0) - top) << "\" fill=\""
           << (s.share >= bandOf(bands, s.level).shareLow ? "#4a7" : "#d64") << "\"><title>level "
           << s.level << ": " << fixed(s.share * 100, 0) << "% of " << s.limit
           << "</title></rect>\n";
    }
    // Two dashed lines for each band that has levels: its floor, then its median, which turns red
    // when it lies under the floor.
    for (const BandResult& r : results) {
        sh << bandEdge(f, r.band, r.band.shareLow, "#383");
        sh << bandEdge(f, r.band, r.shareMedian,
                       r.shareMedian >= r.band.shareLow ? "#236" : "#c33");
    }
    sh << "</svg>\n";
    if (!writeText(dir + "/share.svg", sh.str(), error)) return false;

    // Seconds from the goals met to the result dialog (the end sweep and the bonus phase).
    Frame e = f;
    // Starting at 10 keeps the scale above 0 even when no run was won and every value is 0.
    e.yMax = 10;
    for (const LevelSummary& s : levels) e.yMax = std::max(e.yMax, s.endSeconds);
    e.yMax = std::ceil(e.yMax / 10) * 10;
    std::ostringstream en;
    en << svgHead(static_cast<int>(e.w), static_cast<int>(e.h),
                  "Virtual seconds from the goals met to the result (median of the wins; dashed: "
                  "the band's median)");
    en << axes(e, "seconds", 5, false);
    // Seconds have no target range to shade, so a grey upright line marks where each band starts.
    for (const Band& b : shown)
        en << "<line x1=\"" << e.x(b.first - 0.5) << "\" y1=\"" << e.top << "\" x2=\""
           << e.x(b.first - 0.5) << "\" y2=\"" << e.y(0) << "\" stroke=\"#aaa\"/>\n";
    for (const LevelSummary& s : levels) {
        double top = e.y(s.endSeconds);
        en << "<rect x=\"" << e.x(s.level) - e.barWidth() / 2 << "\" y=\"" << top << "\" width=\""
           << e.barWidth() << "\" height=\"" << std::max(0.5, e.y(0) - top)
           << "\" fill=\"#c93\"><title>level " << s.level << ": " << fixed(s.endSeconds, 1)
           << " s</title></rect>\n";
    }
    // Drawn last to stay visible over the bars. A median cannot exceed the largest level value, so
    // the line lies within the scale.
    for (const BandResult& r : results) en << bandEdge(e, r.band, r.endMedian, "#236");
    en << "</svg>\n";
    return writeText(dir + "/end.svg", en.str(), error);
}

}  // namespace sim
