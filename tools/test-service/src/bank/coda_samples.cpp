// The public CODA samples of data/coda/ (see SOURCE.md there), byte for byte.
#include "bank/coda_samples.h"

namespace kvts {

// Gives access to one shared list of samples, each a file name with the full text of the file. The
// list is built on the first call, which C++ guarantees happens once even when several threads
// arrive together, and later calls return the same object. The reference is const, so a caller
// that wants to alter a sample must copy it first. The order is that of the initialiser: the
// sample with two movements is at index 0 and the one with five at index 1, so a new sample put in
// front would shift both.
const std::vector<CodaSample>& codaSamples()
{
    // The texts are raw literals, so nothing in them is escaped and each line break becomes a
    // newline character. Every space counts, those at the line ends too: CODA finds its fields by
    // column, and an editor that trims or re-indents these lines would change the data. The first
    // record starts straight after the opening parenthesis, because a break there would put an
    // empty line before record 0. The last one stops right at the closing delimiter, so the text
    // has no final newline. The delimiter word lets a record hold a parenthesis followed by a
    // quote without ending the literal.
    static const std::vector<CodaSample> samples{
        {"sample-2-movements.cod",
         R"coda(0000031031520005                  MMIF SA/BANK              GEBABEBB   00538839354 00000                                       2
10016539007547034 EUR0BE                  0000000057900000300315MMIF SA/EVOCURE                                              017
21000100000001500000103        0000000000500000010415001500001101100000834941                                      31031501601 0
2200010000                                                                                        GKCCBEBB                   1 0
2300010000BE53900754703405                  EURLASTNM PERSON                                                                 0 1
31000100010001500000103        001500001001LASTNM PERSON                                                                     1 0
3200010001CHAUSSEE DE BIERE 10             1978 SOMECITY                                                                     0 0
21000200000001500000104        0000000000200000010415001500001102100000835749                                      31031501601 0
2200020000                                                                                        BILLLULL                   1 0
2300020000LU539007547034898400              EURM.JOHN DOE                                                                    0 1
31000200010001500000104        001500001001M.JOHN DOE                                                                        1 0
32000200015 STREET                                     3654 CITY BELGIQUE                                                    0 0
8016035918134040 EUR0BE                  0000000058900000310315                                                                0
9               000027000000000000000000000001000000                                                                           1)coda"},
        {"sample-5-movements.cod",
         R"coda(0000031031520005                  MMIF SA/EVOCURE           GEBABEBB   00538839354 00000                                       2
10016035918134040 EUR0BE                  0000000057900000300315MMIF SA/EVOCURE                                              017
21000100000001500000103        0000000000500000010415001500001101100000834941                                      31031501601 0
2200010000                                                                                        GKCCBEBB                   1 0
2300010000BE96553242750005                  EURCOUREL PASCAL                                                                 0 1
31000100010001500000103        001500001001COUREL PASCAL                                                                     1 0
3200010001CHAUSSEE DE MALINES 10             1970 WEZEMBEEK-OPPEM                                                            0 0
21000200000001500000104        0000000000200000010415001500001102100000835749                                      31031501601 0
2200020000                                                                                        BILLLULL                   1 0
2300020000LU290028159406898400              EURM.PASCAL GHELEIN                                                              0 1
31000200010001500000104        001500001001M.PASCAL GHELEIN                                                                  1 0
32000200015 RUE DU CENTCINQUANTENAIRE        6750 MUSSY-LA-VILLE BELGIQUE                                                    0 0
21000300000001500000105        0000000000100000010415001500001101100000835951                                      31031501601 0
2200030000                                                                                        GEBABEBB                   1 0
2300030000BE71142066682269                  EURDE MOLDER DIRK                                                                0 1
31000300010001500000105        001500001001DE MOLDER DIRK                                                                    1 0
3200030001KERKHOFDREEF 2 0102                3001 LEUVEN                                                                     0 0
21000400000001500000106        0000000000100000010415001500001101100000835345                                      31031501601 0
2200040000                                                                                        GKCCBEBB                   1 0
2300040000BE84063438141759                  EURSCHOONJANS ROBIN                                                              0 1
31000400010001500000106        001500001001SCHOONJANS ROBIN                                                                  1 0
3200040001PL SAINT-BARTHELEMY 6/3            4000 LIEGE                                                                      0 0
21000500000001500000107        0000000000100000010415001500001101100000819985                                      31031501601 0
2200050000                                                                                        BBRUBEBB                   1 0
2300050000BE60310029825970                  EURM ET MME ROLAND NOBELS                                                        0 1
31000500010001500000107        001500001001M ET MME ROLAND NOBELS                                                            1 0
3200050001PADDESCHOOTDREEF 132               9100 SINT-NIKLAAS                                                               0 0
8016035918134040 EUR0BE                  0000000058900000310315                                                                0
9               000027000000000000000000000001000000                                                                           1)coda"},
    };
    // The strings live until the program's static objects are destroyed, so callers may keep
    // references to a name or its bytes during the run. When checking a summary against these
    // texts, count only the lines that start with 21: the first sample has two, 2100010000 and
    // 2100020000, and the second has five, up to 2100050000. The lines starting with 22, 23, 31
    // and 32 add details to a movement and repeat its four-digit sequence number, so counting them
    // as well would give ten for the first sample instead of two.
    return samples;
}

} // namespace kvts
