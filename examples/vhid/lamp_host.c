/* A host program of the vhid example, written against the platform's HID calls as any
 * host might be: it finds the lamp (VID 7A30, PID 0001), sets and reads its brightness
 * feature, and writes a blink pattern that the virtual device loops back as input. */
#include <windows.h>
#include <setupapi.h>
#include <hidsdi.h>

#include <stdio.h>
#include <string.h>

/* The lamp's interface path, or 0 when it is not there. */
static int find_lamp(char *path, size_t size)
{
    GUID hid;
    HDEVINFO set;
    SP_DEVICE_INTERFACE_DATA iface;
    DWORD i;
    int found = 0;

    HidD_GetHidGuid(&hid);
    set = SetupDiGetClassDevsA(&hid, NULL, NULL, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return 0;
    iface.cbSize = sizeof(iface);
    for (i = 0; !found && SetupDiEnumDeviceInterfaces(set, NULL, &hid, i, &iface); i++) {
        union {
            SP_DEVICE_INTERFACE_DETAIL_DATA_A detail;
            char bytes[sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) + 512];
        } u;
        HIDD_ATTRIBUTES attributes;
        HANDLE h;

        u.detail.cbSize = sizeof(u.detail);
        if (!SetupDiGetDeviceInterfaceDetailA(set, &iface, &u.detail, sizeof(u), NULL, NULL))
            continue;
        h = CreateFileA(u.detail.DevicePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        attributes.Size = sizeof(attributes);
        if (HidD_GetAttributes(h, &attributes) && attributes.VendorID == 0x7A30 && attributes.ProductID == 0x0001) {
            snprintf(path, size, "%s", u.detail.DevicePath);
            found = 1;
        }
        CloseHandle(h);
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

static void show(const char *label, const BYTE *bytes, DWORD length)
{
    DWORD i;
    printf("%s:", label);
    for (i = 0; i < length; i++)
        printf(" %02x", bytes[i]);
    printf("\n");
}

int main(void)
{
    /* Without report IDs byte 0 is 0 and the data follow. */
    BYTE brightness[2] = {0, 0xC0}, answer[2] = {0, 0}, pattern[5] = {0, 1, 0, 1, 1}, echo[5] = {0};
    WCHAR product[64] = {0};
    char path[512];
    DWORD done = 0;
    HANDLE h;
    int ok;

    if (!find_lamp(path, sizeof(path))) {
        printf("no lamp\n");
        return 1;
    }
    h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0,
                    NULL);
    if (h == INVALID_HANDLE_VALUE) {
        printf("cannot open the lamp, error %lu\n", GetLastError());
        return 1;
    }
    HidD_GetProductString(h, product, sizeof(product) - sizeof(WCHAR));
    printf("found %ls\n", product);

    ok = HidD_SetFeature(h, brightness, sizeof(brightness)) && HidD_GetFeature(h, answer, sizeof(answer));
    show(ok ? "brightness read back" : "brightness failed", answer, sizeof(answer));

    ok = WriteFile(h, pattern, sizeof(pattern), &done, NULL) && ReadFile(h, echo, sizeof(echo), &done, NULL);
    show(ok ? "pattern looped back" : "pattern failed", echo, sizeof(echo));

    CloseHandle(h);
    return 0;
}
