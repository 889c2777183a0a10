// A stand-in for the outside T-wave library, built only for the tests: it reports the T peak 200 ms and the T end
// 300 ms after the QRS end, and fails for signals of fewer than 100 samples.

extern "C" __attribute__((visibility("default"))) int FdaEcgTpeakToff(const short*, int count, int sampleRate, int,
                                                                      int sOffset, int, int* tPeak, int* tOffset) {
    if (count < 100)
        return 1;
    *tPeak = sOffset + sampleRate / 5;
    *tOffset = sOffset + sampleRate * 3 / 10;
    return 0;
}
