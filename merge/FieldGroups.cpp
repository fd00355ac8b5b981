/*
 * Gives the lists of field names that the merge uses for several accounting tables, each a new
 * QStringList in the table's field order. Every field of summedAccountFields is in
 * accountBodyFields, and every field of clearedBalanceFields is in summedAccountFields and in
 * subAccountBodyFields.
 */
#include "FieldGroups.h"

namespace marubo {

QStringList accountBodyFields() {
    return {"科目名",   "FlgA",       "FlgB",         "FlgC",       "FlgD",       "FlgE",
            "FlgF",     "FlgG",       "FlgH",         "FlgI",       "FlgJ",       "FlgK",
            "FlgL",     "FlgAN",      "当初予算",     "補正額１",   "補正額２",   "補正額３",
            "補正額４", "補正額５",   "予算",         "前年度予算", "予算増減額", "期首繰越",
            "前残高",   "借方",       "貸方",         "残高",       "残高合計",   "差異",
            "比",       "次年度予算", "予算増減額２", "注記",       "注記２"};
}

QStringList subAccountBodyFields() {
    return {"補助科目名", "予算", "期首繰越", "前残高", "借方",
            "貸方",       "残高", "残高合計", "差異",   "比"};
}

QStringList voucherLineFields() {
    return {"SNo",    "Sub_No",   "hizuke",   "Lcode",    "Rcode",    "LHcode",
            "RHcode", "Lkingaku", "Rkingaku", "tekiyou1", "tekiyou2", "LflgS",
            "RflgS",  "FlgT",     "FlgU",     "FlgV",     "FlgW"};
}

// accountBodyFields without 科目名, the flags, 予算増減額２, 注記 and 注記２: the 18 amounts from 当初予算 to 次年度予算.
QStringList summedAccountFields() {
    return {"当初予算", "補正額１",   "補正額２",   "補正額３", "補正額４", "補正額５",
            "予算",     "前年度予算", "予算増減額", "期首繰越", "前残高",   "借方",
            "貸方",     "残高",       "残高合計",   "差異",     "比",       "次年度予算"};
}

QStringList clearedBalanceFields() {
    return {"前残高", "借方", "貸方", "残高", "残高合計", "差異", "比"};
}

} // namespace marubo
