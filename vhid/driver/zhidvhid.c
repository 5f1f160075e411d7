/* Virtual HID minidriver for the end-to-end tests.
 *
 * Each root-enumerated devnode bound to this driver becomes one HID device whose
 * identity (vendor, product, version, strings, report descriptor) comes from the
 * devnode's "Device Parameters" key. The device keeps the last feature report and
 * the last output report written for each report ID and answers get-feature and
 * get-input-report from them; every output report is also looped back as an
 * input report so that write-then-read round trips need no hardware. A device with
 * ZHID_VHID_FLAG_HOLD_OUTPUT takes no output report by write: those requests stay
 * pending until cancelled or the device goes, and store nothing.
 *
 * Each report is kept at its own length, up to ZHID_VHID_MAX_REPORT bytes.
 * Report buffers handed over by hidclass start with the report ID byte when the
 * descriptor numbers its reports and hold only the data otherwise; the driver
 * stores and returns them exactly as given, keyed by HID_XFER_PACKET.reportId. */
#include "minidriver_decls.h"
#include "vhid_config.h"

#define INPUT_QUEUE_DEPTH 32

/* Reports are allocated to their own length: a device may have reports of a few
 * kilobytes, and 256 report IDs of each kind. */
struct report {
    ULONG length;
    UCHAR data[1];
};

struct vdev {
    USHORT vendor, product, version;
    char tag[ZHID_VHID_MAX_TAG];
    ULONG descriptor_length;
    UCHAR *descriptor;
    /* Index: 0 manufacturer, 1 product, 2 serial number. */
    BOOLEAN has_string[3];
    ULONG string_units[3];
    WCHAR strings[3][ZHID_VHID_MAX_STRING_UNITS];
    ULONG flags;

    /* Everything below is guarded by lock. */
    volatile LONG lock;
    BOOLEAN removed;
    struct report *feature[256];
    struct report *output[256];
    struct report *input[INPUT_QUEUE_DEPTH];
    ULONG input_head, input_count;
    LIST_ENTRY pending_reads;
    LIST_ENTRY held_writes;
};

static struct report *report_new(const UCHAR *data, ULONG length)
{
    struct report *report = ExAllocatePool(NonPagedPool, FIELD_OFFSET(struct report, data) + length);
    if (report) {
        report->length = length;
        RtlCopyMemory(report->data, data, length);
    }
    return report;
}

static void report_free(struct report *report)
{
    if (report)
        ExFreePool(report);
}

/* KeAcquireSpinLock is a hal.dll export on x86; the sections guarded here are
 * short and never block, so a plain interlocked flag does. The compiler's
 * atomics are used rather than the Interlocked* imports, which ntoskrnl.exe
 * exports as fastcall on x86 while mingw's import library declares them stdcall. */
static void lock(struct vdev *dev)
{
    while (__atomic_exchange_n(&dev->lock, 1, __ATOMIC_ACQUIRE))
        YieldProcessor();
}

static void unlock(struct vdev *dev)
{
    __atomic_store_n(&dev->lock, 0, __ATOMIC_RELEASE);
}

/* IoSetCancelRoutine without the Interlocked import. */
static PDRIVER_CANCEL set_cancel_routine(IRP *irp, PDRIVER_CANCEL routine)
{
    return __atomic_exchange_n(&irp->CancelRoutine, routine, __ATOMIC_ACQ_REL);
}

static struct vdev *vdev_from(DEVICE_OBJECT *device)
{
    return ((HID_DEVICE_EXTENSION *)device->DeviceExtension)->MiniDeviceExtension;
}

static DEVICE_OBJECT *next_from(DEVICE_OBJECT *device)
{
    return ((HID_DEVICE_EXTENSION *)device->DeviceExtension)->NextDeviceObject;
}

static NTSTATUS complete(IRP *irp, NTSTATUS status, ULONG_PTR information)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

/* ---- configuration ---- */

static NTSTATUS query_value(HANDLE key, const WCHAR *name, ULONG type, void *out, ULONG max, ULONG *length)
{
    UNICODE_STRING value_name;
    KEY_VALUE_PARTIAL_INFORMATION *info;
    ULONG size = FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data) + max, got = 0;
    NTSTATUS status;

    RtlInitUnicodeString(&value_name, name);
    if (!(info = ExAllocatePool(PagedPool, size)))
        return STATUS_NO_MEMORY;
    status = ZwQueryValueKey(key, &value_name, KeyValuePartialInformation, info, size, &got);
    if (NT_SUCCESS(status) && info->Type != type)
        status = STATUS_OBJECT_TYPE_MISMATCH;
    if (NT_SUCCESS(status) && info->DataLength > max)
        status = STATUS_BUFFER_OVERFLOW;
    if (NT_SUCCESS(status)) {
        RtlCopyMemory(out, info->Data, info->DataLength);
        *length = info->DataLength;
    }
    ExFreePool(info);
    return status;
}

static void query_flags(HANDLE key, struct vdev *dev)
{
    ULONG value = 0, length = 0;
    if (NT_SUCCESS(query_value(key, L"" ZHID_VHID_VALUE_FLAGS, REG_DWORD, &value, sizeof(value), &length))
        && length == sizeof(value))
        dev->flags = value;
}

static NTSTATUS query_dword(HANDLE key, const WCHAR *name, USHORT *out)
{
    ULONG value = 0, length = 0;
    NTSTATUS status = query_value(key, name, REG_DWORD, &value, sizeof(value), &length);
    if (NT_SUCCESS(status) && length != sizeof(value))
        status = STATUS_INVALID_PARAMETER;
    if (NT_SUCCESS(status))
        *out = (USHORT)value;
    return status;
}

static void query_string(HANDLE key, const WCHAR *name, struct vdev *dev, int index)
{
    ULONG length = 0;
    if (NT_SUCCESS(query_value(key, name, REG_BINARY, dev->strings[index], sizeof(dev->strings[index]), &length))) {
        dev->has_string[index] = TRUE;
        dev->string_units[index] = length / sizeof(WCHAR);
    }
}

/* The fixture's tag names the device in the messages that tell why it did not come up;
 * the tool reads them from the device host's log. */
static void query_tag(HANDLE key, struct vdev *dev)
{
    WCHAR tag[ZHID_VHID_MAX_TAG];
    ULONG length = 0, i;

    RtlCopyMemory(dev->tag, "?", 2);
    if (!NT_SUCCESS(query_value(key, L"" ZHID_VHID_VALUE_TAG, REG_SZ, tag, sizeof(tag) - sizeof(WCHAR), &length)))
        return;
    for (i = 0; i < length / sizeof(WCHAR) && tag[i] && i + 1 < sizeof(dev->tag); i++)
        dev->tag[i] = tag[i] < 0x80 ? (char)tag[i] : '?';
    dev->tag[i] = 0;
}

static NTSTATUS query_descriptor(HANDLE key, struct vdev *dev)
{
    UCHAR *buffer = ExAllocatePool(PagedPool, ZHID_VHID_MAX_DESCRIPTOR);
    ULONG length = 0;
    NTSTATUS status;

    if (!buffer)
        return STATUS_NO_MEMORY;
    status = query_value(key, L"" ZHID_VHID_VALUE_DESCRIPTOR, REG_BINARY, buffer, ZHID_VHID_MAX_DESCRIPTOR, &length);
    if (NT_SUCCESS(status) && !length)
        status = STATUS_INVALID_PARAMETER;
    if (NT_SUCCESS(status) && !(dev->descriptor = ExAllocatePool(NonPagedPool, length)))
        status = STATUS_NO_MEMORY;
    if (NT_SUCCESS(status)) {
        RtlCopyMemory(dev->descriptor, buffer, length);
        dev->descriptor_length = length;
    }
    ExFreePool(buffer);
    return status;
}

static NTSTATUS load_config(DEVICE_OBJECT *pdo, struct vdev *dev)
{
    const char *what = "no descriptor";
    HANDLE key;
    NTSTATUS status;

    status = IoOpenDeviceRegistryKey(pdo, PLUGPLAY_REGKEY_DEVICE, KEY_READ, &key);
    if (!NT_SUCCESS(status)) {
        DbgPrint("zhidvhid: ?: refused: no device parameters key, status %#lx\n", (unsigned long)status);
        return status;
    }
    query_tag(key, dev);
    if (!NT_SUCCESS(status = query_dword(key, L"" ZHID_VHID_VALUE_VENDOR, &dev->vendor)))
        what = "no vendor ID";
    else if (!NT_SUCCESS(status = query_dword(key, L"" ZHID_VHID_VALUE_PRODUCT, &dev->product)))
        what = "no product ID";
    else if (!NT_SUCCESS(status = query_dword(key, L"" ZHID_VHID_VALUE_VERSION, &dev->version)))
        what = "no version";
    else if (!NT_SUCCESS(status = query_descriptor(key, dev)))
        what = status == STATUS_BUFFER_OVERFLOW ? "report descriptor longer than " ZHID_VHID_MAX_DESCRIPTOR_TEXT " bytes"
                                                : "no report descriptor";
    query_string(key, L"" ZHID_VHID_VALUE_MANUFACTURER_STRING, dev, 0);
    query_string(key, L"" ZHID_VHID_VALUE_PRODUCT_STRING, dev, 1);
    query_string(key, L"" ZHID_VHID_VALUE_SERIAL_STRING, dev, 2);
    query_flags(key, dev);
    ZwClose(key);
    if (!NT_SUCCESS(status))
        DbgPrint("zhidvhid: %s: refused: %s (status %#lx)\n", dev->tag, what, (unsigned long)status);
    return status;
}

/* ---- reads ---- */

static void fill_read(IRP *irp, const struct report *report)
{
    IO_STACK_LOCATION *stack = IoGetCurrentIrpStackLocation(irp);
    ULONG length = stack->Parameters.DeviceIoControl.OutputBufferLength;
    ULONG copy = report->length < length ? report->length : length;
    UCHAR *buffer = irp->UserBuffer;

    /* hidclass drops input reports shorter than the report's own length, so
     * a looped-back output report shorter than the input report is padded. */
    RtlCopyMemory(buffer, report->data, copy);
    RtlZeroMemory(buffer + copy, length - copy);
    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = length;
}

/* A cancelled request of either pending list: both link it through the same entry. */
static VOID NTAPI cancel_pending(DEVICE_OBJECT *device, IRP *irp)
{
    struct vdev *dev = vdev_from(device);

    IoReleaseCancelSpinLock(irp->CancelIrql);
    lock(dev);
    RemoveEntryList(&irp->Tail.Overlay.ListEntry);
    unlock(dev);
    complete(irp, STATUS_CANCELLED, 0);
}

/* Takes the oldest request of a pending list whose cancel routine has not started;
 * the caller holds the lock. */
static IRP *pop_pending(LIST_ENTRY *list)
{
    while (!IsListEmpty(list)) {
        LIST_ENTRY *entry = RemoveHeadList(list);
        IRP *irp = CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry);
        if (set_cancel_routine(irp, NULL))
            return irp;
        /* Being cancelled: its cancel routine will unlink an entry that points to itself. */
        InitializeListHead(&irp->Tail.Overlay.ListEntry);
    }
    return NULL;
}

/* Leaves a request pending on one of the device's lists until it is cancelled or taken;
 * called with the lock held, releases it. */
static NTSTATUS park(struct vdev *dev, LIST_ENTRY *list, IRP *irp)
{
    IoMarkIrpPending(irp);
    set_cancel_routine(irp, cancel_pending);
    if (irp->Cancel && set_cancel_routine(irp, NULL)) {
        unlock(dev);
        complete(irp, STATUS_CANCELLED, 0);
        return STATUS_PENDING;
    }
    InsertTailList(list, &irp->Tail.Overlay.ListEntry);
    unlock(dev);
    return STATUS_PENDING;
}

static NTSTATUS read_report(struct vdev *dev, IRP *irp)
{
    IO_STACK_LOCATION *stack = IoGetCurrentIrpStackLocation(irp);

    if (!irp->UserBuffer || !stack->Parameters.DeviceIoControl.OutputBufferLength)
        return complete(irp, STATUS_INVALID_USER_BUFFER, 0);

    lock(dev);
    if (dev->removed) {
        unlock(dev);
        return complete(irp, STATUS_DELETE_PENDING, 0);
    }
    if (dev->input_count) {
        struct report *report = dev->input[dev->input_head];
        fill_read(irp, report);
        dev->input[dev->input_head] = NULL;
        dev->input_head = (dev->input_head + 1) % INPUT_QUEUE_DEPTH;
        dev->input_count--;
        unlock(dev);
        report_free(report);
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return STATUS_SUCCESS;
    }
    return park(dev, &dev->pending_reads, irp);
}

/* Hands an input report to a waiting read, or queues it (the oldest is
 * dropped when the queue is full, as a device's own buffer would). */
static void push_input(struct vdev *dev, const UCHAR *data, ULONG length)
{
    struct report *report = report_new(data, length), *dropped = NULL;
    IRP *irp;

    if (!report)
        return;
    lock(dev);
    if (dev->removed) {
        unlock(dev);
        report_free(report);
        return;
    }
    if ((irp = pop_pending(&dev->pending_reads))) {
        fill_read(irp, report);
        unlock(dev);
        report_free(report);
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return;
    }
    if (dev->input_count == INPUT_QUEUE_DEPTH) {
        dropped = dev->input[dev->input_head];
        dev->input_head = (dev->input_head + 1) % INPUT_QUEUE_DEPTH;
        dev->input_count--;
    }
    dev->input[(dev->input_head + dev->input_count) % INPUT_QUEUE_DEPTH] = report;
    dev->input_count++;
    unlock(dev);
    report_free(dropped);
}

static void fail_pending(struct vdev *dev)
{
    IRP *irp;

    lock(dev);
    dev->removed = TRUE;
    while ((irp = pop_pending(&dev->pending_reads)) || (irp = pop_pending(&dev->held_writes))) {
        unlock(dev);
        complete(irp, STATUS_DELETE_PENDING, 0);
        lock(dev);
    }
    unlock(dev);
}

/* Frees what the device holds; it is removed, so nothing reaches the tables any more. */
static void free_device(struct vdev *dev)
{
    ULONG i;

    for (i = 0; i < 256; i++) {
        report_free(dev->feature[i]);
        report_free(dev->output[i]);
        dev->feature[i] = dev->output[i] = NULL;
    }
    for (i = 0; i < INPUT_QUEUE_DEPTH; i++) {
        report_free(dev->input[i]);
        dev->input[i] = NULL;
    }
    dev->input_count = 0;
    if (dev->descriptor)
        ExFreePool(dev->descriptor);
    dev->descriptor = NULL;
}

/* ---- reports ---- */

static HID_XFER_PACKET *packet_of(IRP *irp)
{
    IO_STACK_LOCATION *stack = IoGetCurrentIrpStackLocation(irp);
    if (irp->UserBuffer)
        return irp->UserBuffer;
    return stack->Parameters.DeviceIoControl.Type3InputBuffer;
}

/* A write to a device that holds its output reports: pending, storing nothing, until it
 * is cancelled or the device goes. */
static NTSTATUS hold_write(struct vdev *dev, IRP *irp)
{
    lock(dev);
    if (dev->removed) {
        unlock(dev);
        return complete(irp, STATUS_DELETE_PENDING, 0);
    }
    return park(dev, &dev->held_writes, irp);
}

/* Stores a report written by the host; output reports are also looped back. */
static NTSTATUS store_report(struct vdev *dev, IRP *irp, struct report **table, BOOLEAN loopback,
                             ULONG_PTR extra_information)
{
    HID_XFER_PACKET *packet = packet_of(irp);
    struct report *report, *old;

    if (!packet || !packet->reportBuffer || !packet->reportBufferLen)
        return complete(irp, STATUS_INVALID_USER_BUFFER, 0);
    if (packet->reportBufferLen > ZHID_VHID_MAX_REPORT)
        return complete(irp, STATUS_INVALID_BUFFER_SIZE, 0);
    if (!(report = report_new(packet->reportBuffer, packet->reportBufferLen)))
        return complete(irp, STATUS_NO_MEMORY, 0);

    lock(dev);
    if (dev->removed) { /* its tables are freed */
        old = report;
    } else {
        old = table[packet->reportId];
        table[packet->reportId] = report;
    }
    unlock(dev);
    report_free(old);
    if (loopback)
        push_input(dev, packet->reportBuffer, packet->reportBufferLen);
    return complete(irp, STATUS_SUCCESS, packet->reportBufferLen + extra_information);
}

/* Answers get-feature / get-input-report from the stored report of that ID:
 * zeros (with the ID in byte 0 where reports are numbered) until one is set. */
static NTSTATUS fetch_report(struct vdev *dev, IRP *irp, struct report *const *table)
{
    HID_XFER_PACKET *packet = packet_of(irp);
    const struct report *slot;

    if (!packet || !packet->reportBuffer || !packet->reportBufferLen)
        return complete(irp, STATUS_INVALID_USER_BUFFER, 0);

    RtlZeroMemory(packet->reportBuffer, packet->reportBufferLen);
    lock(dev);
    if ((slot = table[packet->reportId]))
        RtlCopyMemory(packet->reportBuffer, slot->data,
                      slot->length < packet->reportBufferLen ? slot->length : packet->reportBufferLen);
    unlock(dev);
    if (packet->reportId)
        packet->reportBuffer[0] = packet->reportId;
    return complete(irp, STATUS_SUCCESS, packet->reportBufferLen);
}

static NTSTATUS get_string(struct vdev *dev, IRP *irp)
{
    IO_STACK_LOCATION *stack = IoGetCurrentIrpStackLocation(irp);
    ULONG id = (ULONG)(ULONG_PTR)stack->Parameters.DeviceIoControl.Type3InputBuffer & 0xffff;
    ULONG room = stack->Parameters.DeviceIoControl.OutputBufferLength / sizeof(WCHAR);
    WCHAR *out = irp->UserBuffer;
    ULONG units;
    int index;

    switch (id) {
    case ZHID_STRING_ID_MANUFACTURER:
    case ZHID_WINE_STRING_ID_MANUFACTURER: index = 0; break;
    case ZHID_STRING_ID_PRODUCT:
    case ZHID_WINE_STRING_ID_PRODUCT: index = 1; break;
    case ZHID_STRING_ID_SERIALNUMBER:
    case ZHID_WINE_STRING_ID_SERIALNUMBER: index = 2; break;
    default: return complete(irp, STATUS_INVALID_PARAMETER, 0);
    }
    if (!dev->has_string[index])
        return complete(irp, STATUS_INVALID_PARAMETER, 0);
    if (!out || !room)
        return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);

    /* The configured units as they are; a terminator only where there is room
     * after them, as a device's string descriptor carries none. */
    units = dev->string_units[index] < room ? dev->string_units[index] : room;
    RtlCopyMemory(out, dev->strings[index], units * sizeof(WCHAR));
    if (units < room)
        out[units++] = 0;
    return complete(irp, STATUS_SUCCESS, units * sizeof(WCHAR));
}

static NTSTATUS NTAPI dispatch_internal_ioctl(DEVICE_OBJECT *device, IRP *irp)
{
    IO_STACK_LOCATION *stack = IoGetCurrentIrpStackLocation(irp);
    ULONG out_length = stack->Parameters.DeviceIoControl.OutputBufferLength;
    struct vdev *dev = vdev_from(device);

    switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_HID_GET_DEVICE_DESCRIPTOR: {
        HID_DESCRIPTOR *descriptor = irp->UserBuffer;
        if (!descriptor || out_length < sizeof(*descriptor))
            return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
        RtlZeroMemory(descriptor, sizeof(*descriptor));
        descriptor->bLength = sizeof(*descriptor);
        descriptor->bDescriptorType = HID_HID_DESCRIPTOR_TYPE;
        descriptor->bcdHID = 0x0111;
        descriptor->bNumDescriptors = 1;
        descriptor->DescriptorList[0].bReportType = HID_REPORT_DESCRIPTOR_TYPE;
        descriptor->DescriptorList[0].wReportLength = (USHORT)dev->descriptor_length;
        return complete(irp, STATUS_SUCCESS, sizeof(*descriptor));
    }
    case IOCTL_HID_GET_REPORT_DESCRIPTOR:
        if (!irp->UserBuffer || out_length < dev->descriptor_length)
            return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
        RtlCopyMemory(irp->UserBuffer, dev->descriptor, dev->descriptor_length);
        /* What follows on this thread in the device host's log, up to the next line
         * of ours, is hidclass's verdict on the descriptor. */
        DbgPrint("zhidvhid: %s: report descriptor served\n", dev->tag);
        return complete(irp, STATUS_SUCCESS, dev->descriptor_length);
    case IOCTL_HID_GET_DEVICE_ATTRIBUTES: {
        HID_DEVICE_ATTRIBUTES *attributes = irp->UserBuffer;
        if (!attributes || out_length < sizeof(*attributes))
            return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
        RtlZeroMemory(attributes, sizeof(*attributes));
        attributes->Size = sizeof(*attributes);
        attributes->VendorID = dev->vendor;
        attributes->ProductID = dev->product;
        attributes->VersionNumber = dev->version;
        return complete(irp, STATUS_SUCCESS, sizeof(*attributes));
    }
    case IOCTL_HID_GET_STRING:
        return get_string(dev, irp);
    case IOCTL_HID_READ_REPORT:
        return read_report(dev, irp);
    case IOCTL_HID_WRITE_REPORT:
        if (dev->flags & ZHID_VHID_FLAG_HOLD_OUTPUT)
            return hold_write(dev, irp);
        /* Wine's hidclass takes one byte off the count of a write to a numbered
         * report, so count one byte more than the packet: WriteFile then reports
         * the whole output report length with or without report IDs. */
        return store_report(dev, irp, dev->output, TRUE, 1);
    case IOCTL_HID_SET_OUTPUT_REPORT:
        return store_report(dev, irp, dev->output, TRUE, 0);
    case IOCTL_HID_GET_INPUT_REPORT:
        return fetch_report(dev, irp, dev->output);
    case IOCTL_HID_SET_FEATURE:
        return store_report(dev, irp, dev->feature, FALSE, 0);
    case IOCTL_HID_GET_FEATURE:
        return fetch_report(dev, irp, dev->feature);
    case IOCTL_HID_ACTIVATE_DEVICE:
    case IOCTL_HID_DEACTIVATE_DEVICE:
        return complete(irp, STATUS_SUCCESS, 0);
    default:
        return complete(irp, STATUS_NOT_SUPPORTED, 0);
    }
}

/* ---- plug and play ---- */

static NTSTATUS NTAPI dispatch_pnp(DEVICE_OBJECT *device, IRP *irp)
{
    IO_STACK_LOCATION *stack = IoGetCurrentIrpStackLocation(irp);

    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE:
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
        irp->IoStatus.Status = STATUS_SUCCESS;
        break;
    case IRP_MN_SURPRISE_REMOVAL:
    case IRP_MN_REMOVE_DEVICE:
        /* hidclass's read loop waits on the read it left with us. */
        fail_pending(vdev_from(device));
        if (stack->MinorFunction == IRP_MN_REMOVE_DEVICE)
            free_device(vdev_from(device));
        irp->IoStatus.Status = STATUS_SUCCESS;
        break;
    default:
        break;
    }
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(next_from(device), irp);
}

static NTSTATUS NTAPI dispatch_power(DEVICE_OBJECT *device, IRP *irp)
{
    PoStartNextPowerIrp(irp);
    IoSkipCurrentIrpStackLocation(irp);
    return PoCallDriver(next_from(device), irp);
}

static NTSTATUS NTAPI add_device(DRIVER_OBJECT *driver, DEVICE_OBJECT *fdo)
{
    HID_DEVICE_EXTENSION *hid = fdo->DeviceExtension;
    struct vdev *dev = hid->MiniDeviceExtension;
    NTSTATUS status;

    (void)driver;
    RtlZeroMemory(dev, sizeof(*dev));
    InitializeListHead(&dev->pending_reads);
    InitializeListHead(&dev->held_writes);
    if (!NT_SUCCESS(status = load_config(hid->PhysicalDeviceObject, dev)))
        return status;
    fdo->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

static VOID NTAPI driver_unload(DRIVER_OBJECT *driver)
{
    (void)driver;
}

NTSTATUS NTAPI DriverEntry(DRIVER_OBJECT *driver, UNICODE_STRING *registry_path)
{
    HID_MINIDRIVER_REGISTRATION registration;

    driver->MajorFunction[IRP_MJ_PNP] = dispatch_pnp;
    driver->MajorFunction[IRP_MJ_POWER] = dispatch_power;
    driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = dispatch_internal_ioctl;
    driver->DriverExtension->AddDevice = add_device;
    driver->DriverUnload = driver_unload;

    RtlZeroMemory(&registration, sizeof(registration));
    registration.Revision = HID_REVISION;
    registration.DriverObject = driver;
    registration.RegistryPath = registry_path;
    registration.DeviceExtensionSize = sizeof(struct vdev);
    registration.DevicesArePolled = FALSE;
    return HidRegisterMinidriver(&registration);
}
