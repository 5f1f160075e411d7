{ The Pascal unit against the standard devices: the calls of reference.c through its
  class layer, printing the very same lines, then what only the layer has (exceptions,
  events and their threads), whose lines are in extras.txt. }
program binding_test;

{$mode delphi}
{$H+}

uses
  SysUtils, Windows, zhid;

{ Whole lines as the C host writes them: its bytes, CR LF, straight to the handle, so
  that they keep their order with the library's own lines. }
procedure Say(const Line: UTF8String);
var
  text: UTF8String;
  written: DWORD;
begin
  text := Line + #13#10;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text[1], Length(text), written, nil);
end;

function Hex(const Lab: UTF8String; const Data: array of Byte; Count: Integer): UTF8String;
var
  i: Integer;
begin
  Result := Lab;
  for i := 0 to Count - 1 do
    Result := Result + ' ' + LowerCase(IntToHex(Data[i], 2));
end;

function HexAll(const Lab: UTF8String; const Data: TBytes): UTF8String;
begin
  Result := Hex(Lab, Data, Length(Data));
end;

function X(Value: Cardinal; Digits: Integer): UTF8String;
begin
  Result := LowerCase(IntToHex(Value, Digits));
end;

function N(Value: Int64): UTF8String;
begin
  Result := IntToStr(Value);
end;

procedure Error(const What: UTF8String; E: EZHidError);
begin
  Say(What + ': error ' + X(E.Code, 8) + ' ' + UTF8String(E.Message));
end;

procedure Layout(const Lab: UTF8String; const L: TZHidLayout);
begin
  Say(Lab + ' ' + X(L.usage, 4) + ':' + X(L.usagePage, 4) + ' in ' + N(L.inputReportByteLength) +
      ' out ' + N(L.outputReportByteLength) + ' feature ' + N(L.featureReportByteLength) + ' caps ' +
      N(L.inputValueCaps) + ' ' + N(L.inputButtonCaps) + ' ' + N(L.outputValueCaps) + ' ' +
      N(L.outputButtonCaps) + ' ' + N(L.featureValueCaps) + ' ' + N(L.featureButtonCaps));
  Say(Hex('  input ids', L.inputReportIds, L.inputReportIdCount));
  Say(Hex('  output ids', L.outputReportIds, L.outputReportIdCount));
  Say(Hex('  feature ids', L.featureReportIds, L.featureReportIdCount));
end;

function Quoted(const A, B, C: UTF8String): UTF8String;
begin
  Result := ' "' + UTF8String(A) + '" "' + UTF8String(B) + '" "' + UTF8String(C) + '"';
end;

function Run(First, Count: Integer): TBytes;
var
  i: Integer;
begin
  Result := nil;
  SetLength(Result, Count);
  for i := 0 to Count - 1 do
    Result[i] := Byte(First + i);
end;

var
  records: TZHidInfoArray;

function PathOf(ProductID: Word): UTF8String;
var
  i: Integer;
begin
  Result := '';
  for i := 0 to High(records) do
    if (records[i].vendorID = $7A01) and (records[i].productID = ProductID) then
      Exit(UTF8String(PAnsiChar(@records[i].devicePath[0])));
end;

procedure Listing;
var
  i: Integer;
begin
  Say('sizes ' + N(SizeOf(TZHidInfo)) + ' ' + N(SizeOf(TZHidLayout)) + ' ' + N(SizeOf(TZHidWatchFilter)));
  Say('version ' + N(getLibraryVersion) + ' ' + UTF8String(ZHidVersionString));
  records := ZHidList;  { counts, then lists: the C host's two walks }
  Say('listed ' + N(Ord(Length(records) > 0)));
  for i := 0 to High(records) do
    with records[i] do
      if vendorID = $7A01 then
        Say('record ' + X(vendorID, 4) + ':' + X(productID, 4) + ' ' + X(versionNumber, 4) + ' ' +
            X(usage, 4) + ':' + X(usagePage, 4) + ' ' + N(featureReportByteLength) + ' ' +
            UTF8String(PAnsiChar(@devicePath[0])) + ' "' + UTF8String(PAnsiChar(@deviceName[0])) + '"');
end;

procedure PathStrings(ProductID: Word);
var
  p: UTF8String;
begin
  p := PathOf(ProductID);
  Say('path strings' + Quoted(ZHidPathString(p, ZHID_STRING_MANUFACTURER), ZHidPathString(p, ZHID_STRING_PRODUCT),
      ZHidPathString(p, ZHID_STRING_SERIAL)));
end;

procedure Paths;
begin
  PathStrings($0001);
  PathStrings($0003);
  Layout('path layout', ZHidPathLayout(PathOf($0001)));
  try
    ZHidPathString(PathOf($0001), 9);
  except
    on E: EZHidError do
      Error('string 9', E);
  end;
end;

function DeviceStrings(Device: TZHidDevice): UTF8String;
begin
  Result := Quoted(Device.GetString(ZHID_STRING_MANUFACTURER), Device.GetString(ZHID_STRING_PRODUCT),
    Device.GetString(ZHID_STRING_SERIAL));
end;

procedure Numbered;
var
  device: TZHidDevice;
  report, data: TBytes;
  read, written: Cardinal;
begin
  device := TZHidDevice.Create($7A01, $0001, $0001, $FF00);
  try
    Say('device strings' + DeviceStrings(device));
    Layout('device layout', device.Layout);
    device.SendFeature(Run(1, 7));
    Say(HexAll('feature', device.ReadFeature));
    try
      device.SendFeature(Run(1, 8));
    except
      on E: EZHidError do
        Error('feature of 8', E);
    end;

    report := Run($10, 8);
    report[0] := 2;
    Say('written ' + N(device.Write(report)));
    Say(HexAll('read', device.Read(8)));
    Say('timed read ' + N(Ord(device.TryRead(8, 50, data))));

    report := Run($50, 8);
    report[0] := 2;
    Say('timed write ' + N(Ord(device.TryWrite(report, ZHID_INFINITE, written))) + ' ' + N(written));
    Say(HexAll('read back', device.Read(8)));
    Say('timed write by ID ' + N(Ord(device.TryWriteByReportId(2, Run($60, 7), 1000, written))) + ' ' + N(written));
    Say(HexAll('read back', device.Read(8)));

    device.SendOutputReport(2, Run($20, 7));
    Say(HexAll('input', device.ReadInputReport(2, 8)));
    if device.TryRead(8, ZHID_INFINITE, data) then
      Say(HexAll('looped back', data));

    Say('written by ID ' + N(device.WriteByReportId(2, Run($30, 7))));
    data := device.ReadByReportId(2, 7, read);
    Say('read by ID ' + N(read));
    Say(HexAll('  payload', data));
    device.WriteByPackage(2, Run($40, 14), 7);
    Say(HexAll('packages', device.ReadByPackage(2, 7, 2)));
    Say('present ' + N(Ord(device.Present)));
  finally
    device.Free;
  end;
end;

function SameBytes(const A, B: TBytes): Boolean;
begin
  Result := (Length(A) = Length(B)) and ((Length(A) = 0) or CompareMem(@A[0], @B[0], Length(A)));
end;

procedure Reports;
var
  device, buttons: TZHidDevice;
  descriptor, got, report, input: TBytes;
  usages: TZHidUsageArray;
  reps: TZHidReportArray;
  fields: TZHidReportFieldArray;
  line: UTF8String;
  id: Byte;
  i: Integer;
begin
  device := TZHidDevice.Create($7A01, $0001, $0001, $FF00);
  try
    descriptor := device.ReportDescriptor;
    Say(HexAll('descriptor', descriptor));
    if SameBytes(descriptor, ZHidPathReportDescriptor(PathOf($0001))) then
      Say('path descriptor the same')
    else
      Say('path descriptor differs');
    reps := device.Reports;
    for i := 0 to High(reps) do
      with reps[i] do
        Say('report ' + N(reportType) + ' ' + X(id, 2) + ' length ' + N(byteLength) + ' fields ' + N(fieldCount));
    Say('path reports ' + N(Length(ZHidPathReports(PathOf($0001)))));
    fields := device.ReportFields;
    for i := 0 to High(fields) do
      with fields[i] do
        Say('field ' + N(reportType) + ' ' + X(reportId, 2) + ' bits ' + N(bitOffset) + '+' + N(bitSize) + 'x' +
            N(reportCount) + ' flags ' + X(flags, 4) + ' usage ' + X(usagePage, 4) + ':' + X(usageMinimum, 4) + '..' +
            X(usageMaximum, 4) + ' logical ' + N(logicalMinimum) + '..' + N(logicalMaximum) + ' link ' +
            N(linkCollection) + ' depth ' + N(collectionDepth));
    Say('path fields ' + N(Length(ZHidPathReportFields(PathOf($0001)))));
    Say('feature 2 length ' + N(device.ReportLength(ZHID_REPORT_FEATURE, 2)));
    device.SetFeatureReport(2, [$11, $22, $33, $44, $55, $66, $77]);
    got := device.GetFeatureReport(2);
    Say(HexAll('feature 2', got));
    Say('usage 11 ' + N(device.GetUsageValue(ZHID_REPORT_FEATURE, $FF00, ZHID_ANY_COLLECTION, $11, got)));
    report := device.InitializeReport(ZHID_REPORT_FEATURE, 2);
    Say(HexAll('initialized', report));
    device.SetUsageValue(ZHID_REPORT_FEATURE, $FF00, ZHID_ANY_COLLECTION, $11, $1234, report);
    Say(HexAll('usage 11 set', report));
    try
      Say('scaled ' + N(device.GetScaledUsageValue(ZHID_REPORT_FEATURE, $FF00, ZHID_ANY_COLLECTION, $11, report)));
    except
      on E: EZHidError do
        Error('scaled', E);
    end;
    try
      device.SetScaledUsageValue(ZHID_REPORT_FEATURE, $FF00, ZHID_ANY_COLLECTION, $11, 5, report);
      Say(HexAll('scaled 5 set', report));
    except
      on E: EZHidError do
        Error('set scaled', E);
    end;
    device.WriteOutputReport(2, [$81, $82, $83, $84, $85, $86, $87]);
    if device.TryReadReport(ZHID_INFINITE, id, input) then
    begin
      Say('read report ' + X(id, 2));
      Say(HexAll('  bytes', input));
    end;
  finally
    device.Free;
  end;
  buttons := TZHidDevice.Create($7A01, $000B, $0001, $FF00);
  try
    report := buttons.InitializeReport(ZHID_REPORT_FEATURE, $1B);
    buttons.SetUsages(ZHID_REPORT_FEATURE, $09, ZHID_ANY_COLLECTION, [1, 3, 16], report);
    Say(HexAll('buttons on', report));
    usages := buttons.GetUsages(ZHID_REPORT_FEATURE, $09, ZHID_ANY_COLLECTION, report);
    line := 'usages';
    for i := 0 to High(usages) do
      line := line + ' ' + N(usages[i]);
    Say(line);
    buttons.UnsetUsages(ZHID_REPORT_FEATURE, $09, ZHID_ANY_COLLECTION, [3], report);
    Say(HexAll('button 3 off', report));
  finally
    buttons.Free;
  end;
end;

procedure Others;
var
  device: TZHidDevice;
  raw: ZHidRawHandle;
  report: array[0..7] of Byte;
  i: Integer;
begin
  device := TZHidDevice.Create($7A01, $0006, $000F, $FF42, 33);
  Layout('twin layout', device.Layout);
  device.Free;

  device := TZHidDevice.Find(PathOf($0002));
  device.SendFeature([$5A, $5A, $5A, $5A, $5A, $5A, $5A, $5A]);
  Say(HexAll('unnumbered feature', device.ReadFeature));
  device.Free;
  device := TZHidDevice.Open(PathOf($0002));
  Say('opened strings' + DeviceStrings(device));
  device.Free;

  raw := ZHidOpenRaw(PathOf($0001));
  report[0] := 2;
  for i := 1 to 7 do
    report[i] := $A0 + i;
  ZHidSendFeatureRaw(raw, report);
  FillChar(report[1], 7, 0);
  ZHidReadFeatureRaw(raw, report);
  Say(Hex('raw feature', report, 8));
  CloseHandle(THandle(raw));
  try
    TZHidDevice.Create($7A01, $00FF, $0001, $FF00);
  except
    on E: EZHidError do
      Error('absent', E);
  end;
end;

type
  { The events' receivers. }
  TProbe = class
    MainThread: DWORD;
    Arrived: THandle;
    Info: TZHidInfo;
    Path: UTF8String;
    OtherThread: Boolean;
    Calls: Integer;
    Lines: array of UTF8String;
    LineThreads: array of DWORD;
    procedure FirstArrival(Sender: TZHidWatcher; const AInfo: TZHidInfo; const APath: UTF8String);
    procedure Raising(Sender: TZHidWatcher; const AInfo: TZHidInfo; const APath: UTF8String);
    procedure Stopping(Sender: TZHidWatcher; const AInfo: TZHidInfo; const APath: UTF8String);
    procedure SinkLine(const Line: UTF8String);
    procedure KeepLine(const Line: UTF8String);
    function Taken: UTF8String;
  public
    Received: THandle;
    Inputs: array of TBytes;
    procedure Input(Sender: TZHidDevice; const Report: TBytes);
    procedure RaisingInput(Sender: TZHidDevice; const Report: TBytes);
  public
    { The reading that ends by itself: its calls in order ('r' a report, 'e' the end). }
    Ended: THandle;
    CallsSeen: UTF8String;
    EndCode: Cardinal;
    EndText: UTF8String;
    procedure UntilRemoved(Sender: TZHidDevice; const Report: TBytes);
    procedure ReadingEnded(Sender: TZHidDevice; Code: Cardinal; const Text: UTF8String; PlatformCode: Cardinal);
  end;

procedure TProbe.Input(Sender: TZHidDevice; const Report: TBytes);
begin
  if Length(Inputs) >= 2 then
    Exit;
  SetLength(Inputs, Length(Inputs) + 1);
  Inputs[High(Inputs)] := Report;
  OtherThread := GetCurrentThreadId <> MainThread;
  if Length(Inputs) = 2 then
    SetEvent(Received);
end;

procedure TProbe.RaisingInput(Sender: TZHidDevice; const Report: TBytes);
begin
  InterlockedIncrement(Calls);
  SetEvent(Received);
  raise Exception.Create('raised by an input event');
end;

procedure TProbe.UntilRemoved(Sender: TZHidDevice; const Report: TBytes);
begin
  CallsSeen := CallsSeen + 'r';
  if Length(Inputs) >= 2 then
    Exit;
  SetLength(Inputs, Length(Inputs) + 1);
  Inputs[High(Inputs)] := Report;
  if Length(Inputs) = 2 then
    SetEvent(Received);
end;

procedure TProbe.ReadingEnded(Sender: TZHidDevice; Code: Cardinal; const Text: UTF8String; PlatformCode: Cardinal);
begin
  CallsSeen := CallsSeen + 'e';
  EndCode := Code;
  EndText := Text;
  SetEvent(Ended);
end;

procedure TProbe.FirstArrival(Sender: TZHidWatcher; const AInfo: TZHidInfo; const APath: UTF8String);
begin
  if Path <> '' then
    Exit;
  Info := AInfo;
  Path := APath;
  OtherThread := GetCurrentThreadId <> MainThread;
  SetEvent(Arrived);
end;

procedure TProbe.Raising(Sender: TZHidWatcher; const AInfo: TZHidInfo; const APath: UTF8String);
begin
  InterlockedIncrement(Calls);
  SetEvent(Arrived);
  raise Exception.Create('raised by an event');
end;

procedure TProbe.Stopping(Sender: TZHidWatcher; const AInfo: TZHidInfo; const APath: UTF8String);
begin
  InterlockedIncrement(Calls);
  Sender.Stop;
  SetEvent(Arrived);
end;

procedure TProbe.SinkLine(const Line: UTF8String);
begin
  Say('sink: ' + Line);
end;

procedure TProbe.KeepLine(const Line: UTF8String);
begin
  SetLength(Lines, Length(Lines) + 1);
  Lines[High(Lines)] := Line;
  SetLength(LineThreads, Length(LineThreads) + 1);
  LineThreads[High(LineThreads)] := GetCurrentThreadId;
end;

function TProbe.Taken: UTF8String;
var
  i: Integer;
begin
  Result := N(Length(Lines)) + ' lines';
  for i := 0 to High(Lines) do
  begin
    if i = 0 then
      Result := Result + ' '
    else
      Result := Result + ' | ';
    Result := Result + Lines[i];
  end;
  Lines := nil;
  LineThreads := nil;
end;

var
  probe: TProbe;

procedure WatchAndSink;
var
  watcher: TZHidWatcher;
begin
  probe.MainThread := GetCurrentThreadId;
  probe.Arrived := CreateEvent(nil, True, False, nil);
  watcher := TZHidWatcher.Create($7A01, $0002);
  watcher.OnArrival := probe.FirstArrival;
  watcher.Start(True);
  WaitForSingleObject(probe.Arrived, INFINITE);
  with probe.Info do
    Say('arrival ' + X(vendorID, 4) + ':' + X(productID, 4) + ' ' + UTF8String(probe.Path) + ' ' +
        'on a library thread');
  watcher.Stop;
  Say('unwatched ' + N(Ord(watcher.Failure = '')));
  watcher.Free;

  ZHidSetConsoleHandler(probe.SinkLine);
  TZHidDevice.TryCreate($7A01, $00FF, $0001, $FF00);
  ZHidSetConsoleHandler(nil);
end;

procedure Extras(PointerSize: Integer);
var
  device: TZHidDevice;
  watcher: TZHidWatcher;
  data: TBytes;
begin
  if SizeOf(Pointer) = PointerSize then
    Say('pointer size as expected')
  else
    Say('pointer size ' + N(SizeOf(Pointer)) + ', expected ' + N(PointerSize));
  ZHidSetConsoleHandler(probe.KeepLine);
  device := TZHidDevice.Create($7A01, $0002, $0001, $FF00);
  probe.Taken;
  device.Free;
  Say('free: ' + probe.Taken);
  try
    TZHidDevice.Create($7A01, $00FF, $0001, $FF00);
  except
    on E: EZHidError do
      Say('create: ' + UTF8String(E.ClassName) + ' ' + X(E.Code, 8) + ', ' + probe.Taken);
  end;
  Say('try create: ' + N(Ord(TZHidDevice.TryCreate($7A01, $00FF, $0001, $FF00) = nil)) + ' ' +
      X(getLastErrorCode, 8));
  try
    TZHidDevice.Open('\\?\hid#none');
  except
    on E: EZHidError do
      Say('open: ' + X(E.Code, 8));
  end;
  probe.Taken;
  device := TZHidDevice.Create($7A01, $0001, $0001, $FF00);
  Say('poll: ' + N(Ord(device.TryRead(8, 0, data))) + ' ' + N(Length(data)));
  device.Free;
  probe.Taken;

  { An event's exception ends its watch; Stop waits for that call, then Failure has it. }
  ResetEvent(probe.Arrived);
  probe.Calls := 0;
  watcher := TZHidWatcher.Create($7A01);
  watcher.OnArrival := probe.Raising;
  watcher.Start(True);
  WaitForSingleObject(probe.Arrived, INFINITE);
  watcher.Stop;
  Say('watch failure: ' + UTF8String(watcher.Failure) + ', calls ' + N(probe.Calls));
  watcher.Free;

  { Stopped from inside its own event: that call is the last. }
  ResetEvent(probe.Arrived);
  probe.Calls := 0;
  watcher := TZHidWatcher.Create($7A01);
  watcher.OnArrival := probe.Stopping;
  watcher.Start(True);
  WaitForSingleObject(probe.Arrived, INFINITE);
  watcher.Stop;
  Say('stopped in its event: calls ' + N(probe.Calls) + ', failure "' + UTF8String(watcher.Failure) + '"');
  try
    watcher.Start;
  except
    on E: EZHidError do
      Say('start again: ' + UTF8String(E.Message));
  end;
  watcher.Free;

  { An event's exception stops its reading from inside; Free stops a reading first. }
  device := TZHidDevice.Create($7A01, $0001, $0001, $FF00);
  probe.Taken;
  ResetEvent(probe.Received);
  probe.Calls := 0;
  device.OnInputReport := probe.RaisingInput;
  device.StartReading;
  device.Write([2, 1, 2, 3, 4, 5, 6, 7]);
  device.Write([2, 1, 2, 3, 4, 5, 6, 7]);
  WaitForSingleObject(probe.Received, INFINITE);
  device.StopReading;
  probe.Taken;
  Say('reading failure: ' + device.ReadingFailure + ', calls ' + N(probe.Calls));
  device.StartReading;
  device.Free;
  Say('freed while reading: ' + probe.Taken);
  ZHidSetConsoleHandler(nil);
  Say('handler removed: ' + probe.Taken);
end;

procedure Background;
var
  device: TZHidDevice;
  report: TBytes;
  i: Integer;
begin
  device := TZHidDevice.Create($7A01, $0001, $0001, $FF00);
  Say('input buffers ' + N(device.InputBufferCount));
  device.InputBufferCount := 16;
  Say('input buffers ' + N(device.InputBufferCount));
  try
    device.InputBufferCount := 0;
  except
    on E: EZHidError do
    begin
      Error('input buffers 0', E);
      Say('platform code ' + X(E.PlatformCode, 8));
    end;
  end;
  probe.MainThread := GetCurrentThreadId;
  probe.OtherThread := False;
  probe.Received := CreateEvent(nil, True, False, nil);
  device.OnInputReport := probe.Input;
  device.StartReading;
  Say('reading 1');
  try
    device.StartReading;
  except
    on E: EZHidError do
      Error('reading twice', E);
  end;
  try
    device.TryRead(8, 0, report);
  except
    on E: EZHidError do
      Error('read beside the reading', E);
  end;
  for i := 0 to 1 do
  begin
    report := Run($70 + i, 8);
    FillChar(report[1], 7, $70 + i);
    report[0] := 2;
    device.Write(report);
  end;
  WaitForSingleObject(probe.Received, INFINITE);
  device.StopReading;
  Say('stopped 1');
  for i := 0 to High(probe.Inputs) do
    Say(HexAll('background', probe.Inputs[i]));
  if probe.OtherThread then
    Say('on a library thread')
  else
    Say('on the caller''s thread');
  device.Free;
end;

{ Background reading that ends by itself: the device is removed while it reads, by the
  vhid tool in ZHID_VHID, as reference.c does it. }
function RemoveDevice(const Tag: UTF8String): Integer;
var
  tool: string;
begin
  tool := SysUtils.GetEnvironmentVariable('ZHID_VHID');
  if tool = '' then
    Exit(-1);
  try
    Result := ExecuteProcess(tool, 'remove ' + Tag);
  except
    on EOSError do
      Result := -1;
  end;
end;

procedure RemovedWhileReading;
var
  device: TZHidDevice;
  report: TBytes;
  i: Integer;
begin
  device := TZHidDevice.Create($7A01, $0007, $0001, $FF00);
  try
    probe.Inputs := nil;
    probe.CallsSeen := '';
    ResetEvent(probe.Received);
    probe.Ended := CreateEvent(nil, True, False, nil);
    device.OnInputReport := probe.UntilRemoved;
    device.OnReadingEnded := probe.ReadingEnded;
    device.StartReading;
    Say('reading until removed 1');
    report := nil;
    SetLength(report, 9);
    for i := 0 to 1 do
    begin
      report[0] := 3;
      FillChar(report[1], 8, $90 + i);
      device.Write(report);
    end;
    WaitForSingleObject(probe.Received, INFINITE);
    Say('removed ' + N(RemoveDevice('removal')));
    { Bounded only so that a reading that never ends shows as a line of its own. }
    if WaitForSingleObject(probe.Ended, 20000) <> WAIT_OBJECT_0 then
      Say('the reading did not end');
    device.StopReading;
    Say('stopped 1');
    for i := 0 to High(probe.Inputs) do
      Say(HexAll('before the removal', probe.Inputs[i]));
    Say('calls ' + probe.CallsSeen);
    if Pos('e', probe.CallsSeen) > 0 then
      Say('reading ended: error ' + X(probe.EndCode, 8) + ' ' + probe.EndText);
    try
      device.Write(report);
    except
      on E: EZHidError do
        Error('write after the end', E);
    end;
    CloseHandle(probe.Ended);
  finally
    device.Free;
  end;
end;

begin
  probe := TProbe.Create;
  Listing;
  Paths;
  Numbered;
  Reports;
  Others;
  WatchAndSink;
  Background;
  RemovedWhileReading;
  Extras(StrToInt(ParamStr(1)));
  probe.Free;
end.
