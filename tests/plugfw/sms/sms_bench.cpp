// Throughput of the SMS PDU codec, in messages per second (items/s).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "sms.h"
#include "sms_records.h"
#include "sms_test_util.h"

namespace {

SmsRecord record(const std::string &text) {
    SmsRecord rec;
    memset(&rec, 0, sizeof rec);
    strcpy(rec.address, "+46708251358");
    strncpy(rec.text, text.c_str(), sizeof rec.text - 1);
    rec.textLength = static_cast<uint8_t>(strlen(rec.text));
    rec.validity = 1440;
    return rec;
}

void encodeText(benchmark::State &state, const std::string &text) {
    SmsRecord rec = record(text);
    unsigned char out[512];
    for (auto _ : state) {
        int n = Sms_encode(SMS_SUBMIT, &rec, out, sizeof out);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EncodeSubmit7Bit160(benchmark::State &state) { encodeText(state, std::string(160, 'x')); }
void BM_EncodeSubmitUcs2_70(benchmark::State &state) {
    std::string t;
    for (int i = 0; i < 70; ++i) t += "\xD0\x96";
    encodeText(state, t);
}

void decodePdu(benchmark::State &state, const char *name) {
    std::vector<unsigned char> pdu;
    for (int i = 0; i < sms_test::kGoodPduCount; ++i)
        if (strcmp(sms_test::kGoodPdus[i].name, name) == 0) pdu = sms_test::hex(sms_test::kGoodPdus[i].tpdu);
    SmsRecord rec;
    int type;
    for (auto _ : state) {
        int r = Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size()));
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeDeliver7Bit(benchmark::State &state) { decodePdu(state, "Deliver7BitInternational"); }
void BM_DecodeDeliverUcs2Concatenated(benchmark::State &state) { decodePdu(state, "DeliverUcs2Concatenated"); }
void BM_DecodeSubmitEmsHeader(benchmark::State &state) { decodePdu(state, "SubmitEmsHeaderSixFillBits"); }
void BM_DecodeStatusReport(benchmark::State &state) { decodePdu(state, "StatusReportInternational"); }

}  // namespace

BENCHMARK(BM_EncodeSubmit7Bit160);
BENCHMARK(BM_EncodeSubmitUcs2_70);
BENCHMARK(BM_DecodeDeliver7Bit);
BENCHMARK(BM_DecodeDeliverUcs2Concatenated);
BENCHMARK(BM_DecodeSubmitEmsHeader);
BENCHMARK(BM_DecodeStatusReport);
BENCHMARK_MAIN();
