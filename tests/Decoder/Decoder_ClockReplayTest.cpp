/*
 * Replays recorded logs of what a timing decoder received through a stub decoder on a fake steady
 * clock, then checks each passing's counted time against the known truth. ParseEvents turns each
 * case's text into events. Replay plays them in order: it advances the fake clock to each event's
 * moment, turns the event into calls on the base decoder, builds and hands over a passing for each
 * P, and records the host's heat state as each passing arrives. Afterwards it matches recounts to
 * their first rows by HoldId and sorts the sent passings by true heat time. It then checks each
 * car's first heat time and every later lap, with tolerances that widen across clock changes the
 * decoder was not told of. One parameterised test runs Replay for each case and fails on any
 * finding.
 */
#include "Base_Decoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// What the running program's decoder saw in device-fault runs that it timed wrong, replayed in
// virtual time: the arrival of each unit on the steady clock (the moment the simulated device put
// it on the line, or the program ran again after a stall), its device time, the port's openings
// and the clock resets. The device's identification and status frames are not in its log: they
// stand at its period from its start or power-on. The truth comes with each passing: its moment
// from the heat's start, its car and the device clock it was timed on.

namespace {

// A decoder with no device behind it: its connection hooks only report success, so Replay feeds
// all timing in through the base class's public calls and Deliver.
class TReplayDecoder : public TBase_Decoder {
public:
    // ResetState runs in the body, after FResets is set, so any virtual call it makes reaches this
    // class's overrides with the case's value.
    TReplayDecoder(TDecoderHost& host, bool resets) : TBase_Decoder(host), FResets(resets) { ResetState(); }
    QString GetDecoderName() const override { return QStringLiteral("Replay"); }
    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool InitDecoder() override { return true; }
    bool ResetDecoderTime() override { return true; }
    // Reports the case's Resets flag, which says whether the heat's start resets the device's
    // clock.
    bool ResetsDeviceClock() const override { return FResets; }
    // Exposes the base class's HandOverPassing, which is how Replay passes each built passing to
    // the decoder.
    void Deliver(const TDecoderPassing& p) { HandOverPassing(p); }

private:
    bool FResets;
};

// One event, "<kind> <ms> [values]", ms counted from the device's start:
//   O  the program opened the port (the first: the decoder starts listening)
//   H  a frame without a time (identification, status)
//   Z  the heat's start
//   R  the reset of the device's clock went out
//   C  the device confirmed the reset
//   T  <device>: a time answer
//   K  the device's clock changed without telling (for the truth only)
//   P  <device> <heat ms> <tx> <clock>: a passing, the moment it was made from the heat's start
//   E  the heat ends
struct TEvent {
    // One of the letters listed above; any other letter still parses, but Replay only advances the
    // clock for it.
    char Kind = 0;
    qint64 At = 0;
    // Read only for T and P units; it stays 0 for every other kind.
    qint64 Device = 0;
    // The truth: the ms from the heat's start when the car passed, negative for passings before
    // the start.
    qint64 HeatMs = 0;
    // The car; it keys the per-car lap check.
    qint64 Tx = 0;
    // Numbers the device clock a passing was timed on; two passings of one car with equal numbers
    // are checked by their device-time difference.
    int Clock = 0;
};

// Newlines become spaces so a unit may wrap across lines, and splitting on '|' gives one unit per
// event. A unit whose kind and time do not both parse, such as the blank text around the outer
// bars, is dropped. A short P unit keeps 0 in its remaining fields, because the stream stops at
// the first failure.
std::vector<TEvent> ParseEvents(const char* text) {
    std::vector<TEvent> events;
    std::string all(text);
    std::replace(all.begin(), all.end(), '\n', ' ');
    std::stringstream units(all);
    std::string unit;
    while (std::getline(units, unit, '|')) {
        std::stringstream in(unit);
        TEvent s;
        if (!(in >> s.Kind >> s.At))
            continue;
        if (s.Kind == 'T')
            in >> s.Device;
        if (s.Kind == 'P')
            in >> s.Device >> s.HeatMs >> s.Tx >> s.Clock;
        events.push_back(s);
    }
    return events;
}

// One recorded run: Resets and HeardWithPassing choose how the decoder is built and fed, Rate
// bounds the drift allowed between device and real ms, and Events holds the log in the grammar
// above.
struct Case {
    const char* Id;
    const char* Name;
    bool Resets;           // the heat's start resets the device's clock
    bool HeardWithPassing; // the link marks the device heard with every frame, passings too
    double Rate;           // device ms per real ms
    const char* Events;
};

// gtest uses this overload to print a parameter, so failure output shows only the short Id and not
// the long event text.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.Id;
}

// Each entry is one run; its Name appears only in a failure message, and its Id names the test.
const Case cases[] = {
    {"Scenario5401_0",
     "AMB binary over TCP, its time answers left out, power cuts back on its old clock 2449 ms behind and "
     "3984 ms ahead, then unplugged and back on a clock from 0 (the running program read the first as the "
     "old clock)",
     false, true, 1.0,
     R"(
        O 6990 | P 6990 1621201 -5725 9815005 1 | P 6990 1622010 -4916 6765854 1 | O 6991 |
        P 6991 1622034 -4892 5750199 1 | P 6991 1623937 -2989 8641851 1 | P 6991 1624507 -2419 6237002 1 |
        T 6992 1624986 | H 7000 | H 8000 | Z 8932 | H 9000 | H 10000 | P 10498 1628490 1563 7179086 1 | H 11000 |
        P 11054 1629046 2119 8276204 1 | P 11171 1629164 2237 6765854 1 | P 11607 1629600 2673 9815005 1 |
        P 11824 1629817 2890 1387366 1 | H 12000 | P 12260 1630252 3325 9390933 1 | P 12810 1630803 3876 5750199 1 |
        P 12991 1630985 4058 4332423 1 | H 13000 | P 13274 1631266 4339 6237002 1 | P 13330 1631322 4395 8641851 1 |
        K 16896 | H 16896 | O 16899 | O 16899 | P 17587 1633129 8652 9390933 2 | P 17696 1633235 8758 6237002 2 |
        H 17896 | P 18035 1633578 9101 8641851 2 | P 18322 1633865 9388 8276204 2 | H 18896 |
        P 19062 1634604 10127 1387366 2 | P 19360 1634904 10427 5750199 2 | H 19896 |
        P 20335 1635878 11401 6765854 2 | H 20896 | P 21790 1637332 12855 6237002 2 | H 21896 |
        P 22181 1637722 13245 4332423 2 | P 22238 1637780 13303 7179086 2 | P 22318 1637860 13383 9815005 2 |
        P 22866 1638409 13932 8641851 2 | P 22869 1638413 13936 9390933 2 | H 22896 | H 23896 |
        P 24520 1640063 15586 6765854 2 | H 24896 | P 25558 1641101 16624 5750199 2 |
        P 25577 1641120 16643 6237002 2 | P 25713 1641256 16779 8276204 2 | P 25783 1641326 16849 1387366 2 |
        H 25896 | H 26896 | P 27345 1642887 18410 8641851 2 | H 27896 | P 27964 1643508 19031 9815005 2 |
        P 28234 1643777 19300 7179086 2 | P 28509 1644053 19576 9390933 2 | P 28599 1644142 19665 6765854 2 |
        H 28896 | H 29896 | P 29977 1645519 21042 6237002 2 | P 30871 1646413 21936 4332423 2 | H 30896 |
        P 31410 1646952 22475 5750199 2 | H 31896 | P 32248 1647792 23315 8641851 2 |
        P 32647 1648190 23713 1387366 2 | P 32794 1648336 23859 8276204 2 | H 32896 |
        P 33074 1648614 24137 6765854 2 | P 33287 1648828 24351 9815005 2 | H 33896 |
        P 33916 1649460 24983 6237002 2 | P 33951 1649493 25016 7179086 2 | P 34154 1649696 25219 9390933 2 |
        H 34896 | H 35896 | K 41465 | H 41465 | O 41466 | O 41466 | P 41623 1661151 32690 6237002 3 |
        P 41756 1661281 32820 8641851 3 | P 42332 1661860 33399 6765854 3 | H 42465 | H 43465 |
        P 43754 1663279 34818 5750199 3 | P 44003 1663530 35069 9815005 3 | H 44465 |
        P 45321 1664847 36386 9390933 3 | H 45465 | P 45952 1665478 37017 6237002 3 |
        P 46152 1665678 37217 8641851 3 | P 46250 1665777 37316 7179086 3 | P 46318 1665845 37384 6765854 3 |
        H 46465 | P 46710 1666236 37775 1387366 3 | H 47465 | P 48079 1667606 39145 8276204 3 | H 48465 |
        P 48648 1668174 39713 4332423 3 | H 49465 | P 49780 1669308 40847 6237002 3 |
        P 49922 1669448 40987 9815005 3 | P 50046 1669573 41112 5750199 3 | H 50465 |
        P 50828 1670356 41895 8641851 3 | P 50971 1670498 42037 6765854 3 | P 51381 1670907 42446 9390933 3 |
        H 51465 | P 52266 1671793 43332 7179086 3 | H 52465 | H 53465 | P 53540 1673068 44607 6237002 3 |
        P 53751 1673278 44817 1387366 3 | H 54465 | P 55003 1674528 46067 8276204 3 |
        P 55102 1674628 46167 6765854 3 | P 55351 1674877 46416 9815005 3 | H 55465 |
        P 55465 1674990 46529 8641851 3 | P 56004 1675532 47071 5750199 3 | H 56465 |
        P 56746 1676272 47811 9390933 3 | P 57404 1676932 48471 6237002 3 | H 57465 |
        P 57753 1677280 48819 4332423 3 | H 58465 | P 58467 1677995 49534 7179086 3 |
        P 59250 1678778 50317 6765854 3 | H 59465 | P 60349 1679876 51415 8641851 3 | H 60465 |
        P 60706 1680230 51769 9815005 3 | P 60792 1680320 51859 1387366 3 | P 61414 1680942 52481 6237002 3 |
        H 61465 | P 62157 1681684 53223 5750199 3 | P 62201 1681727 53266 8276204 3 |
        P 62412 1681937 53476 9390933 3 | H 62465 | H 63465 | P 63917 1683445 54984 6765854 3 | K 72166 | H 72166 |
        O 72183 | O 72183 | P 73072 903 64137 6765854 4 | P 73116 947 64181 6237002 4 | H 73166 | H 74166 |
        P 74221 2054 65288 9390933 4 | P 74288 2120 65354 8641851 4 | P 74448 2278 65512 5750199 4 |
        P 75058 2891 66125 1387366 4 | H 75166 | P 75387 3218 66452 4332423 4 | H 76166 |
        P 76380 4212 67446 8276204 4 | P 77010 4843 68077 6237002 4 | P 77079 4912 68146 9815005 4 | H 77166 |
        P 77231 5064 68298 6765854 4 | P 77247 5078 68312 7179086 4 | H 78166 | P 78838 6668 69902 8641851 4 |
        H 79166 | P 79805 7636 70870 9390933 4 | H 80166 | P 80724 8555 71789 5750199 4 |
        P 81082 8913 72147 6237002 4 | H 81166 | P 81600 9432 72666 6765854 4 | P 81880 9711 72945 1387366 4 |
        H 82166 | P 82442 10273 73507 9815005 4 | H 83166 | P 83386 11217 74451 7179086 4 |
        P 83406 11237 74471 8641851 4 | P 83993 11825 75059 8276204 4 | H 84166 | P 84271 12103 75337 4332423 4 |
        H 85166 | P 85198 13029 76263 6237002 4 | P 85220 13051 76285 9390933 4 | P 85799 13629 76863 6765854 4 |
        H 86166 | E 86435
        )"},
    {"Scenario5401_6",
     "AMB binary, the line held over the start, then a power cut back on its old clock 1454 ms behind", false, true,
     1.0,
     R"(
        O 6909 | Z 8748 | T 10023 2153674 | T 10023 2153674 | T 10023 2155516 | P 10023 2150972 -4541 3037031 1 |
        P 10023 2151873 -3640 8966097 1 | P 10023 2151978 -3535 1021334 1 | H 12768 | H 12768 | H 12768 | H 12768 |
        K 21652 | H 21652 | H 22652 | P 22863 2168172 14113 1021334 2 | P 23371 2168681 14622 2314708 2 | H 23652 |
        P 23953 2169262 15203 3037031 2 | P 24283 2169591 15532 8231915 2 | P 24642 2169950 15891 8966097 2 |
        H 24652 | H 25652 | H 26652 | P 27638 2172946 18887 1021334 2 | H 27652 | H 28652 |
        P 28979 2174288 20229 8966097 2 | P 29322 2174631 20572 2314708 2 | H 29652 |
        P 29951 2175260 21201 8231915 2 | H 30652 | H 31652 | P 32590 2177900 23841 1021334 2 |
        P 32609 2177919 23860 3037031 2 | H 32653 | P 33444 2178754 24695 8966097 2 | H 33652 | H 34652 |
        P 35302 2180611 26552 2314708 2 | H 35652 | P 36035 2181344 27285 8231915 2 | H 36652 |
        P 37555 2182865 28806 8966097 2 | H 37652 | P 37742 2183050 28991 1021334 2 | H 38652 | H 39652 | H 40652 |
        P 41150 2186459 32400 2314708 2 | P 41270 2186578 32519 3037031 2 | P 41626 2186936 32877 8966097 2 |
        H 41652 | P 42114 2187424 33365 8231915 2 | P 42564 2187872 33813 1021334 2 | H 42652 | H 43652 | H 44652 |
        H 45652 | P 45999 2191309 37250 8966097 2 | H 46652 | P 46826 2192136 38077 2314708 2 |
        P 47569 2192878 38819 1021334 2 | H 47652 | P 47659 2192969 38910 8231915 2 | H 48652 | H 49652 |
        P 49661 2194970 40911 3037031 2 | P 50596 2195905 41846 8966097 2 | H 50652 | H 51652 |
        P 52332 2197642 43583 1021334 2 | P 52526 2197834 43775 2314708 2 | H 52652 | H 53652 |
        P 53691 2199001 44942 8231915 2 | H 54652 | P 54726 2200035 45976 8966097 2 | H 55652 | H 56652 | H 57652 |
        P 57678 2202987 48928 1021334 2 | P 57961 2203272 49213 3037031 2 | P 58469 2203779 49720 2314708 2 |
        H 58652 | P 59174 2204484 50425 8966097 2 | P 59181 2204489 50430 8231915 2 | H 59652 | H 60652 | H 61652 |
        P 62516 2207824 53765 1021334 2 | H 62652 | H 63652 | P 63665 2208974 54915 8966097 2 |
        P 64462 2209772 55713 2314708 2 | H 64652 | P 64867 2210177 56118 8231915 2 | H 65652 |
        P 66142 2211450 57391 3037031 2 | H 66652 | P 67643 2212951 58892 1021334 2 | H 67652 |
        P 68277 2213586 59527 8966097 2 | H 68652 | H 69652 | P 69838 2215148 61089 2314708 2 |
        P 70231 2215539 61480 8231915 2 | H 70652 | H 71652 | H 72652 | P 72672 2217981 63922 1021334 2 |
        P 72764 2218072 64013 8966097 2 | H 73652 | H 74652 | P 74877 2220187 66128 3037031 2 |
        P 75499 2220806 66747 2314708 2 | H 75652 | P 76249 2221558 67499 8231915 2 | H 76652 |
        P 77108 2222418 68359 8966097 2 | H 77652 | P 78060 2223369 69310 1021334 2 | H 78652 | H 79652 | H 80652 |
        P 81204 2226514 72455 2314708 2 | P 81342 2226652 72593 8966097 2 | P 81599 2226909 72850 8231915 2 |
        H 81652 | H 82652 | P 83175 2228484 74425 1021334 2 | P 83179 2228488 74429 3037031 2 | H 83652 | H 84652 |
        P 85556 2230864 76805 8966097 2 | H 85652 | P 86502 2231810 77751 2314708 2 | H 86652 |
        P 87190 2232500 78441 8231915 2 | H 87652 | H 88652 | P 88659 2233967 79908 1021334 2 | H 89652 |
        P 90039 2235348 81289 8966097 2 | H 90652 | E 91485
        )"},
    {"Scenario5401_10",
     "RobiLap running 1 % slow, the reset done 2 s late, unplugged 11.8 s and back on a clock from 0 with "
     "the port readable only 7.5 s after the plug",
     true, false, 0.99,
     R"(
        O 6725 | R 6983 | C 6983 | H 8000 | Z 8548 | R 8550 | P 9910 2896 1360 6749283 2 | H 10000 | K 10512 |
        C 10512 | H 12000 | P 12788 2253 4240 5641680 3 | K 25052 | O 32774 | H 32774 | H 32774 | H 32774 | H 32774 |
        P 32774 387 16895 5641680 4 | P 32774 1414 17932 6749283 4 | P 32774 4061 20606 3039242 4 |
        P 32774 4671 21222 438453 4 | P 32775 5452 22011 6749283 4 | P 32775 6381 22950 5641680 4 | H 33052 |
        P 34526 9377 25976 6749283 4 | H 35052 | P 36400 11226 27843 438453 4 | H 37052 |
        P 37445 12267 28895 3039242 4 | P 38083 12900 29534 5641680 4 | P 38860 13667 30309 6749283 4 | H 39052 |
        H 41052 | P 42897 17664 34347 6749283 4 | P 42948 17715 34398 438453 4 | H 43052 |
        P 44336 19089 35786 5641680 4 | H 45052 | P 45127 19872 36577 3039242 4 | H 47052 |
        P 47115 21839 38564 6749283 4 | H 49052 | E 49104
        )"},
    {"Scenario5401_13", "AMB binary, a passing reported 1.7 s late with none overtaking it", false, true, 1.0,
     R"(
        T 6839 1949546 | O 6840 | T 6840 1949546 | H 7000 | H 8000 | Z 8718 | T 8720 1951427 | H 9000 |
        P 9999 1952706 1280 3846968 1 | H 10000 | P 10012 1952717 1291 2307870 1 | H 11000 | H 12000 |
        P 12802 1955508 4082 5441756 1 | H 13000 | P 13211 1955918 4492 5813568 1 | P 13458 1956164 4738 1908133 1 |
        H 14000 | H 15000 | P 15598 1958304 6878 3846968 1 | P 15772 1958476 7050 8651453 1 | H 16000 |
        P 16268 1958975 7549 2307870 1 | P 16934 1959641 8215 8809567 1 | H 17000 | H 18000 |
        P 18609 1961316 9890 5441756 1 | H 19000 | H 20000 | P 20272 1962976 11550 5813568 1 | H 21000 |
        P 21565 1964272 12846 3846968 1 | P 21945 1964652 13226 1908133 1 | H 22000 |
        P 22643 1965350 13924 2307870 1 | H 23000 | P 23032 1965736 14310 8651453 1 | H 24000 |
        P 24276 1966983 15557 5441756 1 | H 25000 | H 26000 | P 26019 1968726 17300 8809567 1 | H 27000 |
        P 27163 1969869 18443 3846968 1 | P 27548 1970254 18828 5813568 1 | H 28000 |
        P 28901 1971607 20181 2307870 1 | H 29000 | H 30000 | P 30059 1972766 21340 5441756 1 |
        P 30143 1972850 21424 1908133 1 | P 30513 1973220 21794 8651453 1 | H 31000 | H 32000 |
        P 32943 1975649 24223 3846968 1 | H 33000 | H 34000 | P 34573 1977279 25853 8809567 1 |
        P 34989 1977694 26268 5813568 1 | H 35000 | P 35234 1977941 26515 2307870 1 |
        P 35868 1978572 27146 5441756 1 | H 36000 | H 37000 | P 37613 1980319 28893 8651453 1 | H 38000 |
        P 38290 1980997 29571 1908133 1 | P 38433 1981139 29713 3846968 1 | H 39000 | H 40000 | H 41000 |
        P 41480 1984186 32760 5441756 1 | P 41868 1984574 33148 2307870 1 | H 42000 |
        P 42539 1985246 33820 5813568 1 | H 43000 | P 43356 1986060 34634 8809567 1 |
        P 43738 1986444 35018 3846968 1 | H 44000 | H 45000 | P 45360 1988065 36639 8651453 1 | H 46000 | H 47000 |
        P 47090 1989796 38370 1908133 1 | H 48000 | P 48385 1991088 39662 2307870 1 |
        P 48398 1990196 38770 5441756 1 | H 49000 | P 49692 1992397 40971 3846968 1 | H 50000 | H 51000 |
        P 51684 1992656 41230 5813568 1 | H 52000 | P 52169 1994874 43448 8809567 1 |
        P 52546 1995252 43826 8651453 1 | H 53000 | H 54000 | H 55000 | P 55039 1997745 46319 2307870 1 |
        P 55306 1998012 46586 1908133 1 | P 55395 1998099 46673 3846968 1 | H 56000 |
        P 56877 1996302 44876 5441756 1 | H 57000 | P 57242 1999949 48523 5813568 1 | H 58000 | H 59000 |
        P 59274 2001980 50554 5441756 1 | H 60000 | P 60255 2002960 51534 8651453 1 |
        P 60743 2003449 52023 8809567 1 | P 60911 2003617 52191 3846968 1 | H 61000 |
        P 61633 2004339 52913 2307870 1 | H 62000 | H 63000 | H 64000 | P 64103 2006810 55384 1908133 1 |
        P 64480 2007185 55759 5813568 1 | H 65000 | P 65372 2008079 56653 5441756 1 | H 66000 |
        P 66899 2009603 58177 3846968 1 | H 67000 | P 67314 2010019 58593 8651453 1 | H 68000 | H 69000 | E 69053
        )"},
    {"Scenario5401_17",
     "RobiLap, slow answers, unplugged 13.6 s and back on its old clock 191 ms ahead, the program stalled "
     "meanwhile",
     true, false, 1.0,
     R"(
        O 6733 | H 8000 | Z 8566 | R 8566 | R 9157 | H 10000 | C 10737 | P 11149 1989 2581 3123384 3 | C 11328 |
        P 11391 2232 2824 234384 3 | P 11576 2415 3007 6886831 3 | P 11793 2634 3226 1305662 3 | H 12000 |
        P 12278 3119 3711 3159638 3 | P 12322 3163 3755 6253012 3 | H 14000 | P 14928 5769 6361 625985 3 |
        P 15482 6324 6916 1305662 3 | H 16000 | P 16311 7152 7744 3123384 3 | H 18000 | P 18422 9263 9855 234384 3 |
        P 18759 9601 10193 6886831 3 | P 18988 9830 10422 3159638 3 | P 19528 10369 10961 1305662 3 | H 20000 |
        P 21152 11993 12585 6253012 3 | P 21153 11994 12586 3123384 3 | H 22000 | P 22690 13531 14123 625985 3 |
        P 23342 14183 14775 1305662 3 | H 24000 | P 25406 16247 16839 234384 3 | P 25870 16710 17302 6886831 3 |
        P 25901 16742 17334 3159638 3 | H 26000 | P 26704 17543 18135 3123384 3 | P 27441 18282 18874 1305662 3 |
        K 41179 | H 41180 | O 41383 | P 41836 32869 33270 3123384 4 | H 43180 | P 44117 35149 35550 1305662 4 |
        H 45180 | P 46131 37162 37563 625985 4 | P 46476 37508 37909 3159638 4 | P 46755 37788 38189 234384 4 |
        H 47180 | P 47231 38262 38663 3123384 4 | P 48211 39241 39642 1305662 4 | P 48462 39494 39895 6253012 4 |
        P 49111 40141 40542 6886831 4 | H 49180 | H 51180 | P 52584 43617 44018 3123384 4 |
        P 52662 43694 44095 1305662 4 | H 53180 | P 53607 44638 45039 625985 4 | P 53659 44689 45090 3159638 4 |
        P 53794 44826 45227 234384 4 | H 55180 | E 56200
        )"},
    {"Scenario5401_18",
     "AMB 20 keeping its clock, unplugged 4.5 s with the port readable 9.9 s after the plug, back on its "
     "old clock 3038 ms ahead, passings out of order",
     true, true, 1.0,
     R"(
        O 6720 | R 6725 | Z 8570 | R 8575 | P 10716 70233260 2145 51 1 | P 11581 70234120 3009 93 1 |
        P 12839 70235380 4266 39 1 | P 13384 70235930 4811 96 1 | P 13536 70236080 4965 79 1 |
        P 13545 70236090 4975 66 1 | P 15354 70237900 6782 51 1 | P 15822 70238360 7250 82 1 |
        P 15929 70238470 7356 54 1 | P 16544 70239090 7972 53 1 | P 17016 70239560 8444 93 1 |
        P 17111 70239650 8539 96 1 | P 17792 70240330 9220 8 1 | P 18711 70241250 10139 39 1 |
        P 19867 70242410 11293 66 1 | P 20697 70243240 12124 51 1 | P 20982 70243530 12412 96 1 |
        P 22054 70244600 13482 93 1 | P 22288 70244830 13715 79 1 | P 22992 70245530 14420 82 1 |
        P 24054 70246600 15483 53 1 | P 24178 70246720 15608 54 1 | P 24443 70246980 15870 39 1 |
        P 24709 70247250 16138 96 1 | P 26012 70248560 17441 51 1 | P 26279 70248820 17708 66 1 |
        P 26613 70249160 18041 8 1 | P 27586 70250130 19014 93 1 | K 33522 | O 43562 | P 43562 70260850 26700 8 2 |
        P 43562 70261240 27087 51 2 | P 43562 70262270 28120 39 2 | P 43562 70263140 28992 96 2 |
        P 43562 70263420 29266 82 2 | P 43562 70264050 29897 93 2 | P 43562 70265030 30876 53 2 |
        P 43562 70265920 31769 51 2 | P 43562 70266880 32728 54 2 | P 43562 70267340 33184 96 2 |
        P 43562 70267960 33805 39 2 | P 43562 70264400 30246 66 2 | P 44018 70269600 35445 8 2 |
        P 44102 70269680 35529 93 2 | P 44157 70265970 31819 79 2 | P 45022 70270600 36452 66 2 |
        P 45042 70270620 36471 51 2 | P 45364 70270940 36792 82 2 | P 46159 70271740 37588 96 2 |
        P 47480 70273060 38907 53 2 | P 48138 70273720 39565 39 2 | P 49464 70275040 40892 79 2 |
        P 49487 70275070 40915 93 2 | P 49857 70275440 41284 54 2 | P 49935 70275510 41357 96 2 |
        P 50397 70275980 41826 51 2 | P 50764 70276340 42193 66 2 | P 52640 70278220 44069 8 2 |
        P 52892 70278470 44319 82 2 | P 53652 70279230 45081 96 2 | P 53976 70279550 45403 39 2 |
        P 55038 70280620 46465 93 2 | P 55346 70280930 46775 51 2 | P 55428 70281010 46856 53 2 |
        P 57025 70282610 48454 66 2 | P 57922 70283500 49350 96 2 | P 57998 70283580 49427 54 2 |
        P 58115 70283700 49544 79 2 | P 59770 70285350 51197 39 2 | P 60101 70285680 51529 93 2 |
        P 60195 70285770 51623 82 2 | P 60387 70285970 51816 51 2 | P 61076 70286660 52504 8 2 |
        P 62124 70287700 53552 96 2 | P 62696 70288270 54123 66 2 | P 63518 70289100 54946 53 2 |
        P 65417 70291000 56845 93 2 | P 65720 70291300 57150 51 2 | P 65874 70291450 57300 39 2 |
        P 66391 70291970 57819 54 2 | P 66395 70291970 57822 96 2 | P 67276 70292860 58705 79 2 |
        P 67817 70293400 59245 82 2 | P 68915 70294490 60343 66 2 | P 70174 70295750 61603 8 2 |
        P 70174 70295750 61601 96 2 | P 70568 70296150 61997 93 2 | P 70816 70296400 62245 51 2 |
        P 71227 70296810 62657 53 2 | E 72529
        )"},
    {"Scenario5401_27",
     "AMB binary running 1 % fast, slow answers, its heat's time answer left out, a power cut back on a "
     "clock from 0",
     false, true, 1.01,
     R"(
        O 6737 | T 6737 1127317 | H 7000 | H 8000 | Z 8584 | H 9000 | H 10000 | H 11000 | H 12000 |
        P 12225 1132857 3639 7516326 1 | P 12916 1133557 4332 3577195 1 | H 13000 | P 13369 1134014 4784 8704033 1 |
        P 13447 1134091 4860 3195177 1 | H 14000 | H 15000 | H 16000 | P 16911 1137590 8325 5529685 1 | H 17000 |
        P 17732 1138418 9145 7516326 1 | P 17827 1138515 9241 3577195 1 | H 18000 | H 19000 |
        P 19241 1139945 10656 8704033 1 | P 19810 1140519 11225 3195177 1 | H 20000 | H 21000 | H 22000 |
        P 22830 1143569 14245 3577195 1 | H 23000 | P 23161 1143905 14577 7516326 1 | H 24000 |
        P 24789 1145546 16202 8704033 1 | H 25000 | P 25177 1145940 16592 5529685 1 | H 26000 |
        P 26474 1147249 17888 3195177 1 | H 27000 | P 27235 1148019 18651 3577195 1 | H 28000 |
        P 28238 1149029 19651 7516326 1 | H 29000 | H 30000 | P 30814 1151632 22228 8704033 1 | H 31000 |
        P 31603 1152429 23017 3577195 1 | H 32000 | K 39067 | H 39067 | P 39569 505 30984 7516326 2 | H 40067 |
        P 40524 1468 31938 3577195 2 | H 41067 | P 41451 2404 32864 5529685 2 | H 42067 |
        P 42995 3963 34408 8704033 2 | H 43067 | H 44067 | P 44755 5742 36169 3577195 2 | H 45067 |
        P 45207 6198 36621 3195177 2 | P 45214 6205 36628 7516326 2 | H 46067 | H 47067 | H 48067 |
        P 48568 9594 39983 8704033 2 | P 48960 9990 40375 3577195 2 | H 49067 | P 49575 10612 40991 5529685 2 |
        H 50067 | P 51049 12098 42462 7516326 2 | H 51067 | P 52025 13085 43440 3195177 2 | H 52067 | H 53067 |
        P 53632 14707 45046 3577195 2 | H 54067 | P 54679 15765 46093 8704033 2 | H 55067 | H 56067 |
        P 56179 17282 47595 7516326 2 | H 57067 | P 57595 18709 49008 5529685 2 | H 58067 |
        P 58253 19376 49668 3195177 2 | P 58322 19445 49737 3577195 2 | H 59067 | H 60067 |
        P 60573 21717 51986 8704033 2 | H 61067 | P 61646 22801 53059 7516326 2 | H 62067 | H 63067 | E 63413
        )"},
};

// Offset added to every event's ms to get its fake steady time; for example, O 6990 plays at
// 106990.
constexpr qint64 kSteady = 100000; // steady time of the device's start
// Passings with heat ms in [-50, 50) are checked neither way; a passing below -50 must not be
// counted, and one from 50 on must be.
constexpr qint64 kAround = 50;     // passings this close to the start may go either way
// Tolerance in ms for a time or lap on one device clock; for example, a lap of 5598 device ms
// passes anywhere from 5583 to 5613.
constexpr double kDeviceMs = 15;   // on one clock of the device
// A car's first passing gets this tolerance once for each untold change before it, while a lap
// across changes gets it once however many there were.
constexpr double kChangeMs = 100;  // for each change of its clock nothing told of

// Plays the events and returns what the oracle finds wrong.
QStringList Replay(const Case& c) {
    // events.front() below needs at least one event, and every case has one.
    const std::vector<TEvent> events = ParseEvents(c.Events);
    TFakeClock clock;
    TClockScope scope(clock);
    // Moves the fake clock to 1 ms before the first event, for example to 106989 for O 6990, so
    // the loop's first Advance is by 1.
    clock.Advance(kSteady + events.front().At - 1 - clock.SteadyMs());
    TFakeDecoderHost host;
    // State starts at 5, which the checks after the loop treat as outside the heat; Z sets 0 and E
    // sets 4, the two values counted as in the heat.
    host.State = 5;
    TDecoder config;
    TReplayDecoder d(host, c.Resets);
    // Config points at a default TDecoder that lives as long as d within this function.
    d.Config = &config;
    // The heat state each passing reached the race logic in: it counts only in the heat.
    std::vector<quint8> states;
    // Records host.State each time the host takes a passing; entry k is later paired with the k-th
    // entry of host.Passings(), recounts included.
    host.OnPassing = [&](const TDecoderPassing&) { states.push_back(host.State); };
    // Pointers into events, which is const and never resized, so they stay valid; entry i is the
    // i-th passing sent, and its SeqNr is i + 1.
    std::vector<const TEvent*> sent;
    // The device ms of the heat's start, taken from Z; it stays 0 in a case without one.
    qint64 zero = 0;
    // The device ms of each K, the clock changes the decoder is never told of.
    std::vector<qint64> changes;
    for (const TEvent& s : events) {
        const qint64 at = kSteady + s.At;
        // The clock never moves backward: events at the same ms advance it by 0.
        clock.Advance(std::max<qint64>(0, at - clock.SteadyMs()));
        switch (s.Kind) {
        case 'H':
            // A frame without a time only tells the decoder that the device was alive at this
            // moment.
            d.MarkHeard(at);
            break;
        case 'Z':
            // One moment sets three things: the origin used by untold(), the host's in-heat state,
            // and the decoder's own start mark.
            zero = s.At;
            host.State = 0;
            d.MarkHeatStart(at);
            break;
        case 'R':
            // The reset request and its confirmation are separate events, R and then C, so any
            // passing between them arrives while a reset has begun but is not yet confirmed.
            d.BeginClockReset();
            break;
        case 'C':
            // The confirmation counts as hearing the device first, and only then is the decoder's
            // time base dropped.
            d.MarkHeard(at);
            d.DropTimeBase();
            break;
        case 'T':
            // A time answer marks the device heard and also gives the decoder one pair of device
            // time and steady time.
            d.MarkHeard(at);
            d.NoteDeviceTime(s.Device, at);
            break;
        case 'K':
            // Nothing reaches the decoder; the change only widens the tolerance of the checks
            // below.
            changes.push_back(s.At);
            break;
        case 'P': {
            // In cases whose link marks the device heard on every frame, this happens before the
            // passing is timed.
            if (c.HeardWithPassing)
                d.MarkHeard(at);
            TDecoderPassing p;
            p.Source = 2;
            p.TxNr = QString::number(s.Tx);
            p.SeqNr = quint32(sent.size() + 1);
            // The time comes from the decoder's mapping of this device time at the current steady
            // moment, so it reflects every event played so far.
            p.Time = d.RelativeTime(s.Device, at);
            d.Deliver(p);
            sent.push_back(&s);
            break;
        }
        case 'E':
            // DecideWaitingTimes runs while State still holds its heat value; anything the host
            // takes afterward is recorded under 4, which also counts as in the heat.
            d.DecideWaitingTimes();
            host.State = 4;
            break;
        // O and any other kind only move the clock.
        default:
            break;
        }
    }

    // Each passing's row, with the time it was counted with at last.
    QStringList failures;
    // Rows are the passings handed over for the first time, in arrival order; counted[j] holds the
    // time row j finally counts with, or nothing if it was stale or arrived outside the heat.
    std::vector<TDecoderPassing> rows;
    std::vector<std::optional<qint64>> counted;
    const std::vector<TDecoderPassing> passings = host.Passings();
    for (size_t k = 0; k < passings.size(); ++k) {
        const TDecoderPassing& p = passings[k];
        // A passing with no recorded state, at an index past the end of states, counts as outside
        // the heat.
        const bool inHeat = k < states.size() && (states[k] == 0 || states[k] == 4);
        // Entries without Recount are rows; an entry with Recount is matched back to a row by
        // HoldId.
        if (!p.Recount) {
            rows.push_back(p);
            counted.push_back(p.Stale || !inHeat ? std::nullopt : std::optional<qint64>(p.Time));
            continue;
        }
        if (!inHeat)
            continue;
        // A recount replaces the time of the row with the same HoldId, and a later recount
        // overwrites an earlier one; a recount that matches no row, or that arrives outside the
        // heat, changes nothing.
        const auto held =
            std::find_if(rows.begin(), rows.end(), [&](const TDecoderPassing& r) { return r.HoldId == p.HoldId; });
        if (held != rows.end())
            counted[size_t(held - rows.begin())] = p.Time;
    }
    // The checks below read counted[i] together with sent[i], so the two counts must match, and
    // row i is then taken to be the i-th passing sent.
    if (rows.size() != sent.size()) {
        failures << QStringLiteral("%1 passings, %2 rows").arg(sent.size()).arg(rows.size());
        return failures;
    }
    // Counts K events in (from, to] device ms; for example, in _0 the span from 11169 to 20333
    // holds K 16896, giving 1.
    const auto untold = [&](qint64 from, qint64 to) {
        return int(std::count_if(changes.begin(), changes.end(), [&](qint64 k) { return k > from && k <= to; }));
    };
    // True when value leaves [min(a, b) - tolerance, max(a, b) + tolerance]; a and b span a range
    // whenever Rate is not 1.
    const auto outside = [](double value, double a, double b, double tolerance) {
        return value < std::min(a, b) - tolerance || value > std::max(a, b) + tolerance;
    };
    std::map<qint64, size_t> last; // car: its last counted passing
    std::vector<size_t> order(sent.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Checks run in heat order, not arrival order, so a passing reported late, as in _13 and _18,
    // is measured against the one that truly came before it; stable_sort keeps arrival order for
    // equal heat ms.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sent[a]->HeatMs < sent[b]->HeatMs; });
    for (const size_t i : order) {
        const TEvent& p = *sent[i];
        const QString what =
            QStringLiteral("tx %1 at %2 ms (device %3, clock %4)").arg(p.Tx).arg(p.HeatMs).arg(p.Device).arg(p.Clock);
        // More than 50 ms before the start: any counted time is a failure.
        if (p.HeatMs < -kAround) {
            if (counted[i])
                failures << what + QStringLiteral(": before the start, counted as %1").arg(*counted[i]);
            continue;
        }
        // Within 50 ms of the start either outcome passes, and the passing does not become the
        // car's last, so the car's next passing is checked as a first passing.
        if (p.HeatMs < kAround)
            continue;
        // Every passing from 50 ms on must have a counted time.
        if (!counted[i]) {
            failures << what + QStringLiteral(": not counted");
            continue;
        }
        // A car's first passing by its heat time, each later one by its lap.
        const auto before = last.find(p.Tx);
        if (before == last.end()) {
            // The first counted time must lie between the real heat ms and that value scaled by
            // Rate. For example, in _10 a heat time of 1360 at rate 0.99 allows 1331.4 to 1375.
            // Each untold change in the heat so far sets the tolerance to 100 per change instead
            // of 15.
            const double real = double(p.HeatMs);
            const int n = untold(zero, zero + p.HeatMs);
            if (outside(double(*counted[i]), real, real* c.Rate, n ? kChangeMs* n : kDeviceMs))
                failures << what + QStringLiteral(": heat time %1, expected %2").arg(*counted[i]).arg(p.HeatMs);
        } else {
            const TEvent& q = *sent[before->second];
            const double lap = double(*counted[i] - *counted[before->second]);
            bool off = false;
            double expected = 0;
            // On one device clock the lap must equal the device-time difference within 15,
            // whatever the rate; for example, in _13 tx 3846968 going from 1952706 to 1958304
            // needs a lap of 5583 to 5613.
            if (q.Clock == p.Clock) {
                expected = double(p.Device - q.Device);
                off = outside(lap, expected, expected, kDeviceMs);
            } else {
                expected = double(p.HeatMs - q.HeatMs);
                const int m = untold(zero + q.HeatMs, zero + p.HeatMs);
                off = m ? outside(lap, expected, expected * c.Rate, kChangeMs)
                        : outside(lap, expected * c.Rate, expected * c.Rate, kDeviceMs);
            }
            if (off)
                failures << what + QStringLiteral(": lap %1, expected %2").arg(lap).arg(std::lround(expected));
        }
        // Every passing that reaches this line becomes the car's last, failed or not, so one wrong
        // counted time can also fail the car's next lap.
        last[p.Tx] = i;
    }
    return failures;
}

} // namespace

// Runs once for each entry of cases.
class DecoderClockReplayTest : public ::testing::TestWithParam<Case> {};

// Every passing one row, counted at its heat time, every lap exact on one device clock and within
// 100 ms across a change of it that the device did not tell of; a car's first passing at its heat
// time.
TEST_P(DecoderClockReplayTest, EveryPassingIsCountedAtItsTime) {
    const Case& c = GetParam();
    const QStringList failures = Replay(c);
    // The message shows the case's Name and at most its first 12 failures, followed by an ellipsis
    // when there are more.
    EXPECT_TRUE(failures.isEmpty()) << c.Name << "\n  "
                                    << failures.mid(0, 12).join(QStringLiteral("\n  ")).toStdString()
                                    << (failures.size() > 12 ? "\n  ..." : "");
}

// Each test is named by its case Id, so Ids must be unique and must be valid gtest names.
INSTANTIATE_TEST_SUITE_P(RunningProgram, DecoderClockReplayTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Id); });
