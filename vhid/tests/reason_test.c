/* Reading why a device did not come up from the device host's log: the lines that are
 * the device's, and those that are not. */
#include "fixture_internal.h"

#include <stdio.h>
#include <string.h>

/* As Wine 8.0 writes them: two devices served on one thread, the second refused by the
 * parser; a third refused by the driver; a fourth served on another thread, whose
 * neighbour's errors on the first thread are not its own. */
static const char log_text[] =
    "0084:warn:debugstr:vDbgPrintExWithPrefix 00000000:00000001: zhidvhid: good: report descriptor served\n"
    "0084:warn:debugstr:vDbgPrintExWithPrefix 00000000:00000001: zhidvhid: bad: report descriptor served\n"
    "0084:err:hid:parse_end_collection HID parser collection stack underflow!\n"
    "0090:err:hid:something_else not about bad\n"
    "0084:err:hid:create_child Cannot parse Report Descriptor\r\n"
    "0084:warn:debugstr:vDbgPrintExWithPrefix 00000000:00000001: zhidvhid: later: report descriptor served\n"
    "0084:warn:debugstr:vDbgPrintExWithPrefix 00000000:00000001: zhidvhid: conf: refused: no report descriptor (status 0xc000000d)\n"
    "0090:warn:debugstr:vDbgPrintExWithPrefix 00000000:00000001: zhidvhid: other: report descriptor served\n"
    "0084:err:hid:create_child not about other\n"
    "0084:warn:debugstr:vDbgPrintExWithPrefix 00000000:00000001: zhidvhid: again: report descriptor served\n"
    "0084:err:hid:create_child first time\n"
    "0084:warn:debugstr:vDbgPrintExWithPrefix 00000000:00000001: zhidvhid: again: report descriptor served\n"
    "0084:warn:debugstr:vDbgPrintExWithPrefix 00000000:00000001: zhidvhid: bad-2: report descriptor served\n";

int main(void)
{
    static const struct {
        const char *tag, *reason; /* NULL: the log says nothing */
    } cases[] = {
        {"good", NULL},
        {"bad", "Wine's HID stack refused its report descriptor: HID parser collection stack underflow!; "
                "Cannot parse Report Descriptor"},
        {"later", NULL},
        {"conf", "the driver refused its configuration: no report descriptor (status 0xc000000d)"},
        {"other", NULL},
        {"again", NULL}, /* only its last start counts */
        {"ba", NULL},    /* a prefix of a tag is not the tag */
        {"absent", NULL},
    };
    char reason[300];
    size_t i;
    int failures = 0;

    for (i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        int found = fixture_log_reason(log_text, cases[i].tag, reason, sizeof(reason));
        if (found != (cases[i].reason != NULL) || (found && strcmp(reason, cases[i].reason))) {
            printf("FAIL %s: %s \"%s\", want %s\"%s\"\n", cases[i].tag, found ? "reason" : "no reason", reason,
                   cases[i].reason ? "" : "none ", cases[i].reason ? cases[i].reason : "");
            failures++;
        }
    }
    /* A reason longer than the buffer is cut, terminated. */
    if (!fixture_log_reason(log_text, "bad", reason, 20) || strlen(reason) != 19) {
        printf("FAIL: a 20-byte buffer holds \"%s\"\n", reason);
        failures++;
    }
    printf("log reasons: %d failed\n", failures);
    return failures ? 1 : 0;
}
