// The stage generator: 20 row patterns played in a shuffled order, one floor row per call.
// Every draw from the random table advances it, so the order of the draws is part of the rules;
// AddBeverage draws once for every drink that is not a cola.
#include <algorithm>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreRand.h"
#include "engine/foundation/coreShuffle.h"
#include "game/Globals.h"
#include "game/cGame.h"
#include "game/cOnline.h"
#include "game/cPopupText.h"

namespace
{
// Turns a shuffled list of patterns into floor rows. GenerateRow picks the current pattern and row
// counter, and RunPattern places that row's floor, drinks and traps; after the last pattern
// EndPass raises the speed and reshuffles. Four values, A to D in RunPattern, carry a pattern's
// choices from row to row. Each length here bounds the row counter, so a pattern entered at row 1
// yields one row fewer.
constexpr int PATTERN_LENGTHS[GAME_PATTERNS] = {61, 60, 60, 62, 62, 27, 27, 62, 62, 65, 57, 63, 61, 62, 63, 63, 60, 60, 62, 60};

int Draw()
{
    return Core::Rand->Raw();
}
// a + r mod (b - a + 1).
int Random(int from, int to)
{
    return from + Draw() % (to - from + 1);
}
}

int cGame::PatternLength(int pattern)
{
    return (pattern >= 0 && pattern < GAME_PATTERNS) ? PATTERN_LENGTHS[pattern] : 0;
}

bool cGame::PatternConnects(int pattern)
{
    // These four have a row 0 of their own, which goes through RunPattern instead of being the
    // shared empty row.
    return pattern != 5 && pattern != 6 && pattern != 13 && pattern != 14;
}

void cGame::GenerateRow(float y, cRow row)
{
    const int pattern = m_patternOrder[m_patternIndex];
    std::uint32_t c = m_rowInPattern;

    // A connecting pattern after a connecting one starts with its row 1; after one that does
    // not connect, with the empty row 0.
    const bool connects = PatternConnects(pattern);
    if (c == 0u && connects && m_connected) c = 1u;
    m_connected = connects;

    if (connects && c == 0u)
    {
        // The empty row; only three patterns make their first draws in it.
        if (pattern == 1) m_valueA = (m_valueA + Random(1, 3)) % 4;
        else if (pattern == 11)
        {
            m_valueA = 0;
            m_valueB = Random(2, 3);
        }
        else if (pattern == 12) m_valueA = Draw() % 2;
    }
    else RunPattern(pattern, c, y, row);

    m_rowInPattern = c + 1u;
    if (m_rowInPattern >= static_cast<std::uint32_t>(PATTERN_LENGTHS[pattern]))
    {
        ++m_patternIndex;
        m_rowInPattern = 0u;
        // Must happen before the next pattern's first row: patterns 4, 7, 8, 9, 11 and 18 test a
        // value for zero to see whether they have drawn yet.
        m_valueA = m_valueB = m_valueC = m_valueD = 0;
        if (m_patternIndex >= GAME_PATTERNS) EndPass();
    }
}

void cGame::EndPass()
{
    m_patternIndex = 0u;
    g_fTargetSpeed += GAME_SPEED_PASS;
    // Starts 0.2 above the new target, so the speed jumps and then eases back down in
    // UpdateGameSpeed.
    g_fCurrentSpeed = g_fTargetSpeed + 0.2f;
    m_rock.Burst(ROCK_BURST_SPEED_UP);
    if (g_pPopupText) g_pPopupText->AddText("+BOOST", m_rock.GetPosition(), coreVector4(1.0f, 0.275f, 0.275f, 1.0f));

    // One generator for both steps: elements 0..18, then 2..19, so the pattern that closed the
    // pass is never among the first two of the next one.
    coreShuffle generator(coreShuffle::ClockSeed());
    generator.Shuffle(m_patternOrder.data(), 19u);
    generator.Shuffle(m_patternOrder.data() + 2, 18u);

    if (m_rock.GetPosition().z >= ROCK_OUT) AchieveTrophy(TROPHY_IDS[12], 12);
}

void cGame::RunPattern(int pattern, std::uint32_t counter, float y, cRow row)
{
    const int c = static_cast<int>(counter);
    int& A = m_valueA;
    int& B = m_valueB;
    int& C = m_valueC;
    int& D = m_valueD;

    // Lanes a..b become floor, cut at the floor's edges.
    const auto floor = [&](int from, int to)
    {
        // A platform centred on lane 0 asks for -1 to 1 and gets 0 to 1; drinks and traps are not
        // cut this way.
        from = std::max(from, 0);
        to = std::min(to, 5);
        if (from <= to) AddFloor(from, true, 0, to - from, row);
    };
    const auto drink = [&](int lane) { AddBeverage(y, lane, row); };
    const auto trap = [&](int lane) { AddTrap(y, lane, row); };

    switch (pattern)
    {
    case 0:
    {
        // The platform's centre swaps between lanes 2 and 3 every six rows. Row 3 has width 2 and
        // so floor on lanes 0 to 4; every sixth row is a gap.
        const int L = (c / 6) % 2 == 0 ? 2 : 3;
        constexpr int WIDTHS[6] = {-1, 0, 1, 2, 1, 0};
        const int w = WIDTHS[c % 6];
        if (w < 0) break;
        floor(L - w, L + w);
        if (w >= 1)
        {
            drink(L - 1);
            drink(L);
            drink(L + 1);
        }
        break;
    }
    case 1:
    {
        const int k = c % 5;
        if (k == 0)
        {
            A = (A + Random(1, 3)) % 4;
            break;
        }
        if (k == 4) break;
        constexpr int LANES[4] = {1, 3, 2, 4};
        const int L = LANES[A];
        floor(L - 1, L + 1);
        drink(L);
        if (k == 2)
        {
            drink(L - 1);
            drink(L + 1);
        }
        break;
    }
    case 2:
    {
        if (c == 59) break;
        const int m = (c - 1) / 2;
        // p swings 2, 3, 4, 3, 2, 1, 0, 1, two rows each: at c = 5 the remainder is 0 and the set
        // bit in c + 3 mirrors it to 4.
        int p = (m + 2) % 4;
        if ((c + 3) & 8) p = 4 - p;
        if (p == 2 && c % 2 == 1)
        {
            const int v = Draw() % 3;
            // 0 means both tracks, 2 the one at p, 1 its mirror image. A changes only between zero
            // and non-zero, so switching tracks passes through both, and only at p = 2, where they
            // meet on lanes 2 and 3.
            if ((v == 0) != (A == 0)) A = v;
        }
        if (A % 2 == 0)
        {
            drink(p);
            floor(p, p + 1);
        }
        if ((A & 2) == 0)
        {
            drink(5 - p);
            floor(4 - p, 5 - p);
        }
        break;
    }
    case 3:
    {
        if (c == 61) break;
        if (c == 1) A = (Draw() % 2) * 5;
        const int n = (c + 1 + A) % 10;
        const int o = n < 5 ? n - 2 : 6 - n;
        // Redrawn after n is fixed, so it acts from the next row on: the cycle continues at n = 2
        // on lanes 0 and 1, or at n = 7 on lanes 4 and 5.
        if (n == 1 || n == 6) A = (Draw() % 2) * 5;
        if (o >= 0 && n >= 4 && n <= 6)
        {
            drink(o);
            drink(o + 1);
        }
        else if (o >= 0) floor(o, o + 1);
        else if (n == 7 || n == 8) floor(o + 5, o + 6);
        else
        {
            drink(o + 5);
            drink(o + 6);
        }
        break;
    }
    case 4:
    {
        if (c == 61) break;
        if (A == 0) A = 3 + (Draw() % 2) * 3;
        const int m = (A + (c - 1) / 6 + 2) % 2;
        if (m != B)
        {
            B = m;
            // The drink's column moves by at most one when the lanes switch, and C stays within 0
            // to 2 so that m + 2 * C is one of the three floor lanes.
            C = std::clamp(C + Random(-1, 1), 0, 2);
        }
        if (c == 1) C = 1;
        drink(m + 2 * C);
        floor(m, m);
        floor(m + 2, m + 2);
        floor(m + 4, m + 4);
        break;
    }
    case 5:
    {
        if (c < 3 || c > 24)
        {
            floor(2, 3);
            if (c == 2)
            {
                trap(2);
                trap(3);
            }
            else
            {
                drink(2);
                drink(3);
            }
            break;
        }
        const int k = (c - 3) % 6;
        // Four empty rows, then a two-row platform, centred on lanes 1, 4 and 1 in turn; rows 21
        // to 24 are empty before the closing floor.
        if (k < 4) break;
        const int L = ((c - 3) / 6) % 2 == 1 ? 4 : 1;
        floor(L - 1, L + 1);
        if (k == 4)
        {
            drink(L - 1);
            drink(L);
            drink(L + 1);
        }
        else trap(L);
        break;
    }
    case 6:
    {
        const int k = c % 12;
        if (k == 0)
        {
            if (c == 0)
            {
                floor(2, 3);
                drink(2);
                drink(3);
            }
        }
        else if (k == 1)
        {
            floor(2, 3);
            drink(2);
            drink(3);
        }
        else if (k == 2)
        {
            floor(2, 3);
            // Row 26 is the pattern's last, so it gets drinks where rows 2 and 14 have traps and
            // choose the outer lane for the drink five rows later.
            if (c == 26)
            {
                drink(2);
                drink(3);
            }
            else
            {
                A = Draw() % 2 == 1 ? 6 : 1;
                trap(2);
                trap(3);
            }
        }
        else if (k == 7)
        {
            floor(0, 0);
            floor(5, 5);
            if (A == 1) drink(0);
            if (A == 6) drink(5);
        }
        else if (k == 8)
        {
            floor(0, 0);
            trap(0);
            floor(5, 5);
            trap(5);
        }
        break;
    }
    case 7:
    case 8:
    {
        if (c == 61) break;
        if (A == 0) A = Random(1, 2);
        // The lane crosses the floor in six steps, one row each in pattern 7 and two in pattern 8,
        // then starts over at the same edge.
        const int n = pattern == 7 ? (c - 1) % 6 : ((c - 1) / 2) % 6;
        const int L = A == 1 ? 5 - n : n;
        drink(L);
        floor(L - 1, L + 1);
        break;
    }
    case 9:
    {
        if (c == 64) break;
        const int n = (c - 1) % 10;
        if (A == 0) A = Random(2, 3);
        else if (n == 0 || n == 3 || n == 8) A = Random(1, 4);
        if (n == 3)
        {
            for (int lane = 1; lane <= 4; ++lane) trap(lane);
        }
        else if (n == 8 || n == 9) floor(A, A);
        else
        {
            drink(A);
            floor(1, 4);
        }
        break;
    }
    case 10:
    {
        if (c == 56) break;
        const int n = (c + 3) % 5;
        if (n == 4)
        {
            // B keeps the pair just left, which gets the traps beside the new pair's floor; at c =
            // 1 there is no earlier pair.
            B = A;
            A = A == 2 ? (Draw() % 2) * 4 : 2;
            if (c != 1)
            {
                trap(B);
                trap(B + 1);
            }
        }
        else if (n <= 2)
        {
            drink(A);
            drink(A + 1);
        }
        floor(A, A + 1);
        break;
    }
    case 11:
    {
        const int k = c % 9;
        // B is still 0 when the pattern began at row 1 and missed the draws of the empty row.
        if (B == 0)
        {
            A = 0;
            B = Random(2, 3);
        }
        else
        {
            if (k == 0)
            {
                // A is the last row of the gap: 0 gives floor from k = 1, 3 from k = 4. A long run
                // is always followed by a short one.
                A = A != 0 ? (Draw() % 2) * 3 : 3;
                B = Random(2, 3);
            }
            if (k == 4) B = 5 - B;
        }
        if (A < k && c < 62)
        {
            floor(2, 3);
            if (k == 8)
            {
                trap(2);
                trap(3);
            }
            else drink(B);
        }
        break;
    }
    case 12:
    {
        if (c % 6 == 0)
        {
            A = Draw() % 2;
            break;
        }
        drink(A != 0 ? 1 : 4);
        floor(0, 1);
        floor(4, 5);
        break;
    }
    case 13:
    {
        if (c == 0) A = Draw() % 2;
        const int k = (c + 10) % 12;
        if (k >= 10)
        {
            drink(2);
            drink(3);
            break;
        }
        // Rows 0 and 1 have k of 10 and 11, so the first swap is at row 2; from there the sides
        // alternate every twelve rows.
        if (k == 0) A = 1 - A;
        drink(A != 0 ? 0 : 5);
        const bool gap = k == 4 || k == 5;
        if (!(A == 0 && gap)) floor(0, 0);
        if (!(A != 0 && gap)) floor(5, 5);
        break;
    }
    case 14:
    {
        const auto sides = [&]
        {
            floor(0, 0);
            floor(5, 5);
        };
        if (c == 0)
        {
            A = Draw() % 2;
            drink(2);
            drink(3);
            sides();
        }
        else if (c == 1 || c == 61 || c == 62)
        {
            drink(2);
            drink(3);
            sides();
        }
        else if (c == 2)
        {
            trap(2);
            trap(3);
            sides();
        }
        else
        {
            const int k = (c + 9) % 12;
            if (k == 0)
            {
                A = Draw() % 2;
                sides();
            }
            else if (k == 1) sides();
            else if (k >= 4 && k <= 9)
            {
                drink(A != 0 ? 0 : 5);
                sides();
            }
            else if (k == 10)
            {
                drink(A != 0 ? 1 : 4);
                sides();
            }
            else if (k == 11)
            {
                trap(A != 0 ? 1 : 4);
                sides();
            }
        }
        break;
    }
    case 15:
    {
        if (c == 62) break;
        // Keeps the drink on existing floor: when lanes 1 and 3 drop out, A steps to 2 or 4, and
        // two rows later, when 2 and 4 drop out, to 1 or 3. From 4, row 6 gives 3 either way, as 5
        // is clamped.
        if (c % 4 != 0)
        {
            floor(1, 1);
            floor(3, 3);
        }
        else A = std::clamp(Draw() % 2 == 0 ? A + 1 : A - 1, 2, 4);
        if ((c + 2) % 4 != 0)
        {
            floor(2, 2);
            floor(4, 4);
        }
        else A = std::clamp(Draw() % 2 == 0 ? A + 1 : A - 1, 1, 3);
        // Row 2 has already drawn above; its result is replaced, but the random table has
        // advanced.
        if (c <= 2) A = 3;
        drink(A);
        break;
    }
    case 16:
    {
        if (c == 59) break;
        const int n = (c - 1) % 8;
        if (c == 1) A = Random(1, 2);
        if (c >= 3 && c <= 57 && (n == 1 || n == 6))
        {
            // A always changes, and the steps leave out only the jump between the outer values 0
            // and 3: from 3, adding 2 or 3 gives 1 or 2.
            if (A == 0) A = (A + Random(1, 2)) % 4;
            else if (A == 1 || A == 2) A = (A + Random(1, 3)) % 4;
            else A = (A + Random(2, 3)) % 4;
        }
        if (n == 4 || n == 5) break;
        drink(A + 1);
        if (n == 0 || n == 1) floor(1, 4);
        break;
    }
    case 17:
    {
        if (c == 1) A = Random(1, 2);
        const int k = c % 9;
        if (k >= 1 && k <= 4)
        {
            drink(A + 1);
            floor(1, 4);
        }
        else if (k == 6 || k == 8)
        {
            floor(0, 0);
            floor(5, 5);
        }
        else if (k == 7)
        {
            drink(2);
            drink(3);
            floor(0, 5);
            A = (A + Random(1, 3)) % 4;
        }
        break;
    }
    case 18:
    {
        if (c == 61) break;
        if (c % 5 == 1)
        {
            // The first block uses both halves with the drink on an inner lane: B = 0 gives floor
            // on 1 and a drink on 3, B = 2 a drink on 2 and floor on 4.
            if (A == 0)
            {
                C = 2;
                B = (Draw() % 2) * 2;
                D = B == 0 ? 1 : 0;
            }
            else
            {
                // Neither B nor C can keep its value. C of 0 or 1 leaves a single drink lane; 2
                // gives a drink in half D and plain floor in the other.
                B = (B + Random(1, 2)) % 3;
                C = (C + Random(1, 2)) % 3;
                D = Draw() % 2;
            }
            A = B == 1 ? 9 : (B == 2 ? 10 : 5);
        }
        // Lanes 1..4 by the bits of A; a lane is used when the bit of its half (lanes 1-2 are
        // bit 0, lanes 3-4 bit 1) is set in C + 1.
        for (int i = 1; i <= 4; ++i)
        {
            if (!(A & (1 << (i - 1)))) continue;
            const int half = (i - 1) / 2;
            if (!((C + 1) & (1 << half))) continue;
            if (C < 2 || half == D) drink(i);
            else floor(i, i);
        }
        break;
    }
    case 19:
    {
        if (c == 57 || c == 58)
        {
            drink(2);
            drink(3);
            break;
        }
        if (c == 59) break;
        const int k = (c + 13) % 14;
        if (k >= 10) break;
        if (k == 0)
        {
            // A is the platform's left lane, 0 to 3, so A + 2 stays on the floor; the first
            // platform starts at 1 or 2.
            A = c > 1 ? (A + Random(1, 3)) % 4 : (A + Random(1, 2)) % 4;
            B = 2 - (Draw() % 2) * 2;
            drink(A + B);
        }
        else if (k % 3 != 0) drink(A + 1);
        else
        {
            // Every third row traps the middle and moves the drink to the other side: with A = 1
            // and B = 2 the drinks go 3, 2, 2, then 1 beside the trap in 2.
            B = 2 - B;
            drink(A + B);
            trap(A + 1);
        }
        floor(A, A + 2);
        break;
    }
    default: break;
    }
}
