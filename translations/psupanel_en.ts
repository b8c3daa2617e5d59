<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>PanelText</name>
    <message>
        <source>Device lost: %1</source>
        <translation>Device lost: %1</translation>
    </message>
    <message>
        <source>Device back: %1</source>
        <translation>Device back: %1</translation>
    </message>
    <message>
        <source>Not saved to slot %1</source>
        <translation>Not saved to slot %1</translation>
    </message>
    <message>
        <source>Remaining %1 seconds!</source>
        <translation>Remaining %1 seconds!</translation>
    </message>
    <message>
        <source>%1 is not a number</source>
        <translation>%1 is not a number</translation>
    </message>
    <message>
        <source>%1 %2 is below 0 %2</source>
        <translation>%1 %2 is below 0 %2</translation>
    </message>
    <message>
        <source>%1 %2 is beyond %3 %2</source>
        <translation>%1 %2 is beyond %3 %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value.</source>
        <translation>&apos;%1&apos; is not a valid floating point value.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value.</source>
        <translation>&apos;%1&apos; is not a valid integer value.</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>Please Config RS232 COM!</source>
        <translation>Please Config RS232 COM!</translation>
    </message>
    <message>
        <source>Please Link...</source>
        <translation>Please Link...</translation>
    </message>
    <message>
        <source>Not linked</source>
        <translation>Not linked</translation>
    </message>
    <message>
        <source>Not sent</source>
        <translation>Not sent</translation>
    </message>
    <message>
        <source>Output kept off: a setpoint change was not sent</source>
        <translation>Output kept off: a setpoint change was not sent</translation>
    </message>
    <message>
        <source>Mode not changed</source>
        <translation>Mode not changed</translation>
    </message>
    <message>
        <source>Mode changed again meanwhile</source>
        <translation>Mode changed again meanwhile</translation>
    </message>
    <message>
        <source>Poll cycle incomplete: polling restarted</source>
        <translation>Poll cycle incomplete: polling restarted</translation>
    </message>
    <message>
        <source>Output off at the supply</source>
        <translation>Output off at the supply</translation>
    </message>
    <message>
        <source>Multi-Output Programmable Linear DC power supply</source>
        <translation>Multi-Output Programmable Linear DC power supply</translation>
    </message>
    <message>
        <source>TRACK 出错重发!</source>
        <translation>TRACK resent!</translation>
    </message>
    <message>
        <source>输出 出错</source>
        <translation>Output error</translation>
    </message>
    <message>
        <source>No number entered</source>
        <translation>No number entered</translation>
    </message>
    <message>
        <source>Supply value not known</source>
        <translation>Supply value not known</translation>
    </message>
    <message>
        <source>Please press Enter key!</source>
        <translation>Please press Enter key!</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ON</translation>
    </message>
    <message>
        <source>发送失败 !</source>
        <translation>Send failed!</translation>
    </message>
    <message>
        <source>Program: step %1 of %2, pass %3 of %4, %5 left</source>
        <translation>Program: step %1 of %2, pass %3 of %4, %5 left</translation>
    </message>
    <message>
        <source>Program: step %1 of %2, pass %3, until stopped</source>
        <translation>Program: step %1 of %2, pass %3, until stopped</translation>
    </message>
    <message>
        <source>Program: step %1 of %2, %3 left</source>
        <translation>Program: step %1 of %2, %3 left</translation>
    </message>
    <message>
        <source>%1; output not switched off: %2</source>
        <translation>%1; output not switched off: %2</translation>
    </message>
    <message>
        <source>Program not started: %1</source>
        <translation>Program not started: %1</translation>
    </message>
    <message>
        <source>Program not resumed: %1</source>
        <translation>Program not resumed: %1</translation>
    </message>
    <message>
        <source>Program stopped: %1</source>
        <translation>Program stopped: %1</translation>
    </message>
    <message>
        <source>%1, step %2 of %3</source>
        <translation>%1, step %2 of %3</translation>
    </message>
    <message>
        <source>step %1 refused: %2</source>
        <translation>step %1 refused: %2</translation>
    </message>
    <message>
        <source>step %1 %2</source>
        <translation>step %1 %2</translation>
    </message>
    <message>
        <source>Row %1: %2</source>
        <translation>Row %1: %2</translation>
    </message>
    <message>
        <source>%1 voltage is not set in %2 mode</source>
        <translation>%1 voltage is not set in %2 mode</translation>
    </message>
    <message>
        <source>%1 current is not set in %2 mode</source>
        <translation>%1 current is not set in %2 mode</translation>
    </message>
    <message>
        <source>duration &quot;%1&quot; is not a number of seconds</source>
        <translation>duration &quot;%1&quot; is not a number of seconds</translation>
    </message>
    <message>
        <source>output &quot;%1&quot; is not on, off or blank</source>
        <translation>output &quot;%1&quot; is not on, off or blank</translation>
    </message>
    <message>
        <source>CH%1 voltage &quot;%2&quot; is not a number</source>
        <translation>CH%1 voltage &quot;%2&quot; is not a number</translation>
    </message>
    <message>
        <source>CH%1 current &quot;%2&quot; is not a number</source>
        <translation>CH%1 current &quot;%2&quot; is not a number</translation>
    </message>
    <message>
        <source>Not a program: no column is called &quot;%1&quot;</source>
        <translation>Not a program: no column is called &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Not a program: column %1 twice</source>
        <translation>Not a program: column %1 twice</translation>
    </message>
    <message>
        <source>%1 cells, the header has %2</source>
        <translation>%1 cells, the header has %2</translation>
    </message>
    <message>
        <source>A ramp has at most %1 steps</source>
        <translation>A ramp has at most %1 steps</translation>
    </message>
    <message>
        <source>CH%1 current above %2 A</source>
        <translation>CH%1 current above %2 A</translation>
    </message>
    <message>
        <source>CH%1 current below %2 A</source>
        <translation>CH%1 current below %2 A</translation>
    </message>
    <message>
        <source>CH%1 voltage above %2 V</source>
        <translation>CH%1 voltage above %2 V</translation>
    </message>
    <message>
        <source>CH%1 voltage below %2 V</source>
        <translation>CH%1 voltage below %2 V</translation>
    </message>
    <message>
        <source>CH%1 power above %2 W</source>
        <translation>CH%1 power above %2 W</translation>
    </message>
    <message>
        <source>CH%1 charge reached %2 Ah</source>
        <translation>CH%1 charge reached %2 Ah</translation>
    </message>
    <message>
        <source>CH%1 energy reached %2 Wh</source>
        <translation>CH%1 energy reached %2 Wh</translation>
    </message>
    <message>
        <source>CH%1 time on reached %2 s</source>
        <translation>CH%1 time on reached %2 s</translation>
    </message>
    <message>
        <source>Stopped: %1</source>
        <translation>Stopped: %1</translation>
    </message>
    <message>
        <source>CH%1 current %2 A above %3 A for %4 sample, %5</source>
        <translation>CH%1 current %2 A above %3 A for %4 sample, %5</translation>
    </message>
    <message>
        <source>CH%1 current %2 A above %3 A for %4 samples, %5</source>
        <translation>CH%1 current %2 A above %3 A for %4 samples, %5</translation>
    </message>
    <message>
        <source>CH%1 current %2 A below %3 A for %4 sample, %5</source>
        <translation>CH%1 current %2 A below %3 A for %4 sample, %5</translation>
    </message>
    <message>
        <source>CH%1 current %2 A below %3 A for %4 samples, %5</source>
        <translation>CH%1 current %2 A below %3 A for %4 samples, %5</translation>
    </message>
    <message>
        <source>CH%1 voltage %2 V above %3 V for %4 sample, %5</source>
        <translation>CH%1 voltage %2 V above %3 V for %4 sample, %5</translation>
    </message>
    <message>
        <source>CH%1 voltage %2 V above %3 V for %4 samples, %5</source>
        <translation>CH%1 voltage %2 V above %3 V for %4 samples, %5</translation>
    </message>
    <message>
        <source>CH%1 voltage %2 V below %3 V for %4 sample, %5</source>
        <translation>CH%1 voltage %2 V below %3 V for %4 sample, %5</translation>
    </message>
    <message>
        <source>CH%1 voltage %2 V below %3 V for %4 samples, %5</source>
        <translation>CH%1 voltage %2 V below %3 V for %4 samples, %5</translation>
    </message>
    <message>
        <source>CH%1 power %2 W above %3 W for %4 sample, %5</source>
        <translation>CH%1 power %2 W above %3 W for %4 sample, %5</translation>
    </message>
    <message>
        <source>CH%1 power %2 W above %3 W for %4 samples, %5</source>
        <translation>CH%1 power %2 W above %3 W for %4 samples, %5</translation>
    </message>
    <message>
        <source>CH%1 charge %2 Ah reached %3 Ah for %4 sample, %5</source>
        <translation>CH%1 charge %2 Ah reached %3 Ah for %4 sample, %5</translation>
    </message>
    <message>
        <source>CH%1 charge %2 Ah reached %3 Ah for %4 samples, %5</source>
        <translation>CH%1 charge %2 Ah reached %3 Ah for %4 samples, %5</translation>
    </message>
    <message>
        <source>CH%1 energy %2 Wh reached %3 Wh for %4 sample, %5</source>
        <translation>CH%1 energy %2 Wh reached %3 Wh for %4 sample, %5</translation>
    </message>
    <message>
        <source>CH%1 energy %2 Wh reached %3 Wh for %4 samples, %5</source>
        <translation>CH%1 energy %2 Wh reached %3 Wh for %4 samples, %5</translation>
    </message>
    <message>
        <source>CH%1 time on %2 s reached %3 s for %4 sample, %5</source>
        <translation>CH%1 time on %2 s reached %3 s for %4 sample, %5</translation>
    </message>
    <message>
        <source>CH%1 time on %2 s reached %3 s for %4 samples, %5</source>
        <translation>CH%1 time on %2 s reached %3 s for %4 samples, %5</translation>
    </message>
    <message>
        <source>no duration</source>
        <translation>no duration</translation>
    </message>
    <message>
        <source>Not a program: the file is empty</source>
        <translation>Not a program: the file is empty</translation>
    </message>
    <message>
        <source>Not a program: no duration_s column</source>
        <translation>Not a program: no duration_s column</translation>
    </message>
    <message>
        <source>Program paused: manual change</source>
        <translation>Program paused: manual change</translation>
    </message>
    <message>
        <source>device lost, nothing more is sent</source>
        <translation>device lost, nothing more is sent</translation>
    </message>
    <message>
        <source>the supply does not answer, nothing more is sent</source>
        <translation>the supply does not answer, nothing more is sent</translation>
    </message>
    <message>
        <source>the panel is closing</source>
        <translation>the panel is closing</translation>
    </message>
    <message>
        <source>not linked, nothing more is sent</source>
        <translation>not linked, nothing more is sent</translation>
    </message>
    <message>
        <source>Program not started: a program is running</source>
        <translation>Program not started: a program is running</translation>
    </message>
    <message>
        <source>the repeat count is below 0</source>
        <translation>the repeat count is below 0</translation>
    </message>
    <message>
        <source>Program paused</source>
        <translation>Program paused</translation>
    </message>
    <message>
        <source>Program stopped</source>
        <translation>Program stopped</translation>
    </message>
    <message>
        <source>Program stopped: the panel is closing</source>
        <translation>Program stopped: the panel is closing</translation>
    </message>
    <message>
        <source>Program ended</source>
        <translation>Program ended</translation>
    </message>
    <message>
        <source>step abandoned</source>
        <translation>step abandoned</translation>
    </message>
    <message>
        <source>No such channel</source>
        <translation>No such channel</translation>
    </message>
    <message>
        <source>Dwell below 1 s</source>
        <translation>Dwell below 1 s</translation>
    </message>
    <message>
        <source>Give either the number of steps or the step size</source>
        <translation>Give either the number of steps or the step size</translation>
    </message>
    <message>
        <source>A ramp needs at least 2 steps</source>
        <translation>A ramp needs at least 2 steps</translation>
    </message>
    <message>
        <source>The step size must be above 0</source>
        <translation>The step size must be above 0</translation>
    </message>
    <message>
        <source>parallel</source>
        <translation>parallel</translation>
    </message>
    <message>
        <source>series</source>
        <translation>series</translation>
    </message>
    <message>
        <source>Duration below 1 s</source>
        <translation>Duration below 1 s</translation>
    </message>
    <message>
        <source>The program has no steps</source>
        <translation>The program has no steps</translation>
    </message>
    <message>
        <source>Not a program: the file is larger than 1 MiB</source>
        <translation>Not a program: the file is larger than 1 MiB</translation>
    </message>
    <message>
        <source>Not a program: more than 10000 rows</source>
        <translation>Not a program: more than 10000 rows</translation>
    </message>
    <message>
        <source>the panel is busy; try again once it is done</source>
        <translation>the panel is busy; try again once it is done</translation>
    </message>
    <message>
        <source>Dwell above 7 days</source>
        <translation>Dwell above 7 days</translation>
    </message>
    <message>
        <source>Duration above 7 days</source>
        <translation>Duration above 7 days</translation>
    </message>
    <message>
        <source>Warning: %1</source>
        <translation>Warning: %1</translation>
    </message>
    <message>
        <source>%1: no reading for %2 samples, %3</source>
        <translation>%1: no reading for %2 samples, %3</translation>
    </message>
</context>
<context>
    <name>ProgramRows</name>
    <message>
        <source>on</source>
        <translation>on</translation>
    </message>
    <message>
        <source>off</source>
        <translation>off</translation>
    </message>
    <message>
        <source>unchanged</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>CH%1 voltage &quot;%2&quot; is not a number</source>
        <translation>CH%1 voltage &quot;%2&quot; is not a number</translation>
    </message>
    <message>
        <source>CH%1 current &quot;%2&quot; is not a number</source>
        <translation>CH%1 current &quot;%2&quot; is not a number</translation>
    </message>
    <message>
        <source>no duration</source>
        <translation>no duration</translation>
    </message>
    <message>
        <source>duration &quot;%1&quot; is not a number of seconds</source>
        <translation>duration &quot;%1&quot; is not a number of seconds</translation>
    </message>
</context>
<context>
    <name>RuleEntries</name>
    <message>
        <source>current above</source>
        <translation>current above</translation>
    </message>
    <message>
        <source>current below</source>
        <translation>current below</translation>
    </message>
    <message>
        <source>voltage above</source>
        <translation>voltage above</translation>
    </message>
    <message>
        <source>voltage below</source>
        <translation>voltage below</translation>
    </message>
    <message>
        <source>power above</source>
        <translation>power above</translation>
    </message>
    <message>
        <source>charge reached (Ah)</source>
        <translation>charge reached (Ah)</translation>
    </message>
    <message>
        <source>energy reached (Wh)</source>
        <translation>energy reached (Wh)</translation>
    </message>
    <message>
        <source>time on (s)</source>
        <translation>time on (s)</translation>
    </message>
    <message>
        <source>no value</source>
        <translation>no value</translation>
    </message>
    <message>
        <source>the value &quot;%1&quot; is not a number</source>
        <translation>the value &quot;%1&quot; is not a number</translation>
    </message>
    <message>
        <source>the value %1 is negative</source>
        <translation>the value %1 is negative</translation>
    </message>
    <message>
        <source>the samples &quot;%1&quot; are not a whole number</source>
        <translation>the samples &quot;%1&quot; are not a whole number</translation>
    </message>
    <message>
        <source>the samples must be at least 1, not %1</source>
        <translation>the samples must be at least 1, not %1</translation>
    </message>
    <message>
        <source>Row %1: </source>
        <translation>Row %1: </translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Warn</source>
        <translation>Warn</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Toolbar</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>√Toolbar</source>
        <translation>√Toolbar</translation>
    </message>
    <message>
        <source>Status Bar</source>
        <translation>Status Bar</translation>
    </message>
    <message>
        <source>√Status Bar</source>
        <translation>√Status Bar</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Start log…</source>
        <translation>Start log…</translation>
    </message>
    <message>
        <source>Stop log</source>
        <translation>Stop log</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Interface</source>
        <translation>&amp;Interface</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>Series</translation>
    </message>
    <message>
        <source>Remote control…</source>
        <translation>Remote control…</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>Program…</source>
        <translation>Program…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>SET</source>
        <translation>SET</translation>
    </message>
    <message>
        <source>OutMode</source>
        <translation>OutMode</translation>
    </message>
    <message>
        <source>CHANNEL1</source>
        <translation>CHANNEL1</translation>
    </message>
    <message>
        <source>CHANNEL2</source>
        <translation>CHANNEL2</translation>
    </message>
    <message>
        <source>步进0.001</source>
        <translation>Step 0.001</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Memory</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Recall</source>
        <translation>Recall</translation>
    </message>
    <message>
        <source>voltage</source>
        <translation>voltage</translation>
    </message>
    <message>
        <source>volts</source>
        <translation>volts</translation>
    </message>
    <message>
        <source>current</source>
        <translation>current</translation>
    </message>
    <message>
        <source>amperes</source>
        <translation>amperes</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Front panel</source>
        <translation>Front panel</translation>
    </message>
    <message>
        <source>More tools</source>
        <translation>More tools</translation>
    </message>
    <message>
        <source>Link to the supply</source>
        <translation>Link to the supply</translation>
    </message>
    <message>
        <source>Reads the supply&apos;s settings and state</source>
        <translation>Reads the supply&apos;s settings and state</translation>
    </message>
    <message>
        <source>Serial port</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>Chooses and opens the serial port</source>
        <translation>Chooses and opens the serial port</translation>
    </message>
    <message>
        <source>Independent output mode</source>
        <translation>Independent output mode</translation>
    </message>
    <message>
        <source>Parallel output mode</source>
        <translation>Parallel output mode</translation>
    </message>
    <message>
        <source>Series tracking output mode</source>
        <translation>Series tracking output mode</translation>
    </message>
    <message>
        <source>Channel %1 measured %2</source>
        <translation>Channel %1 measured %2</translation>
    </message>
    <message>
        <source>In %1, as the supply last reported it</source>
        <translation>In %1, as the supply last reported it</translation>
    </message>
    <message>
        <source>Channel %1 %2 setpoint</source>
        <translation>Channel %1 %2 setpoint</translation>
    </message>
    <message>
        <source>In %1; type a value and press Enter</source>
        <translation>In %1; type a value and press Enter</translation>
    </message>
    <message>
        <source>Channel %1 %2 spinner</source>
        <translation>Channel %1 %2 spinner</translation>
    </message>
    <message>
        <source>Increase channel %1 %2</source>
        <translation>Increase channel %1 %2</translation>
    </message>
    <message>
        <source>Decrease channel %1 %2</source>
        <translation>Decrease channel %1 %2</translation>
    </message>
    <message>
        <source>Switches the output on or off; the caption shows its state</source>
        <translation>Switches the output on or off; the caption shows its state</translation>
    </message>
    <message>
        <source>Save to a memory slot</source>
        <translation>Save to a memory slot</translation>
    </message>
    <message>
        <source>Recall a memory slot</source>
        <translation>Recall a memory slot</translation>
    </message>
    <message>
        <source>Connection status</source>
        <translation>Connection status</translation>
    </message>
    <message>
        <source>Output mode status</source>
        <translation>Output mode status</translation>
    </message>
    <message>
        <source>Entry status</source>
        <translation>Entry status</translation>
    </message>
    <message>
        <source>Output switch: </source>
        <translation>Output switch: </translation>
    </message>
    <message>
        <source>Not current: last reported %1 s ago. %2</source>
        <translation>Not current: last reported %1 s ago. %2</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Control panel for dual-channel bench supplies</source>
        <translation>Control panel for dual-channel bench supplies</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Program icon</source>
        <translation>Program icon</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>Ports</source>
        <translation>Ports</translation>
    </message>
    <message>
        <source>Data Bits:8 Bits</source>
        <translation>Data Bits:8 Bits</translation>
    </message>
    <message>
        <source>Partity Bit:None</source>
        <translation>Partity Bit:None</translation>
    </message>
    <message>
        <source>Stop Bit:1 Bit</source>
        <translation>Stop Bit:1 Bit</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Config RS232</source>
        <translation>Config RS232</translation>
    </message>
    <message>
        <source>Serial port</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>The port name to open</source>
        <translation>The port name to open</translation>
    </message>
    <message>
        <source>The device the chosen port name opens</source>
        <translation>The device the chosen port name opens</translation>
    </message>
    <message>
        <source>Opens the chosen port</source>
        <translation>Opens the chosen port</translation>
    </message>
</context>
<context>
    <name>TMeasurements</name>
    <message>
        <source>Log</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Start log…</source>
        <translation>Start log…</translation>
    </message>
    <message>
        <source>The log stopped: cannot write</source>
        <translation>The log stopped: cannot write</translation>
    </message>
    <message>
        <source>Cannot open the log</source>
        <translation>Cannot open the log</translation>
    </message>
    <message>
        <source>Logging to %1: %2 %3</source>
        <translation>Logging to %1: %2 %3</translation>
    </message>
    <message>
        <source>row</source>
        <translation>row</translation>
    </message>
    <message>
        <source>rows</source>
        <translation>rows</translation>
    </message>
    <message>
        <source>Not logging</source>
        <translation>Not logging</translation>
    </message>
</context>
<context>
    <name>TMessages</name>
    <message>
        <source>Operation TimerOut，Causes Reset Now!</source>
        <translation>Operation TimerOut，Causes Reset Now!</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>Ends the program</source>
        <translation>Ends the program</translation>
    </message>
</context>
<context>
    <name>TProgramWindow</name>
    <message>
        <source>Program</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Duration (s)</source>
        <translation>Duration (s)</translation>
    </message>
    <message>
        <source>CH1 V</source>
        <translation>CH1 V</translation>
    </message>
    <message>
        <source>CH1 A</source>
        <translation>CH1 A</translation>
    </message>
    <message>
        <source>CH2 V</source>
        <translation>CH2 V</translation>
    </message>
    <message>
        <source>CH2 A</source>
        <translation>CH2 A</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Add row</source>
        <translation>Add row</translation>
    </message>
    <message>
        <source>Remove row</source>
        <translation>Remove row</translation>
    </message>
    <message>
        <source>Ramp…</source>
        <translation>Ramp…</translation>
    </message>
    <message>
        <source>Open…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source> times</source>
        <translation> times</translation>
    </message>
    <message>
        <source>until stopped</source>
        <translation>until stopped</translation>
    </message>
    <message>
        <source>At the end:</source>
        <translation>At the end:</translation>
    </message>
    <message>
        <source>Output off</source>
        <translation>Output off</translation>
    </message>
    <message>
        <source>Leave as it is</source>
        <translation>Leave as it is</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Stop rules</source>
        <translation>Stop rules</translation>
    </message>
    <message>
        <source>Open program…</source>
        <translation>Open program…</translation>
    </message>
    <message>
        <source>Save program…</source>
        <translation>Save program…</translation>
    </message>
    <message>
        <source>Step: %1 left</source>
        <translation>Step: %1 left</translation>
    </message>
    <message>
        <source>Program: %1 left</source>
        <translation>Program: %1 left</translation>
    </message>
    <message>
        <source>Program: until stopped</source>
        <translation>Program: until stopped</translation>
    </message>
    <message>
        <source>Ramp not added: a program is running</source>
        <translation>Ramp not added: a program is running</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>Not opened: a program is running</source>
        <translation>Not opened: a program is running</translation>
    </message>
    <message>
        <source>Not saved: %1</source>
        <translation>Not saved: %1</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>Program not started: %1</source>
        <translation>Program not started: %1</translation>
    </message>
</context>
<context>
    <name>TPrograms</name>
    <message>
        <source>Program</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>A program is running. Stop it and close?</source>
        <translation>A program is running. Stop it and close?</translation>
    </message>
</context>
<context>
    <name>TProjectWindows</name>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Querying</source>
        <translation>Querying</translation>
    </message>
    <message>
        <source>Do you Reset?</source>
        <translation>Do you Reset?</translation>
    </message>
</context>
<context>
    <name>TQuerying</name>
    <message>
        <source>Now querying initial values,please wait...</source>
        <translation>Now querying initial values,please wait...</translation>
    </message>
    <message>
        <source>Remaining 60 seconds!</source>
        <translation>Remaining 60 seconds!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Querying</source>
        <translation>Querying</translation>
    </message>
    <message>
        <source>Query progress</source>
        <translation>Query progress</translation>
    </message>
    <message>
        <source>Stops sending the queries</source>
        <translation>Stops sending the queries</translation>
    </message>
</context>
<context>
    <name>TRampDialog</name>
    <message>
        <source>Ramp</source>
        <translation>Ramp</translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>Number of steps</source>
        <translation>Number of steps</translation>
    </message>
    <message>
        <source>Step size</source>
        <translation>Step size</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Setpoint</source>
        <translation>Setpoint</translation>
    </message>
    <message>
        <source>From</source>
        <translation>From</translation>
    </message>
    <message>
        <source>To</source>
        <translation>To</translation>
    </message>
    <message>
        <source>Dwell per step (s)</source>
        <translation>Dwell per step (s)</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; is not a number</source>
        <translation>%1 &quot;%2&quot; is not a number</translation>
    </message>
    <message>
        <source>Dwell</source>
        <translation>Dwell</translation>
    </message>
</context>
<context>
    <name>TRemote</name>
    <message>
        <source>Remote: </source>
        <translation>Remote: </translation>
    </message>
    <message>
        <source>, controlled by </source>
        <translation>, controlled by </translation>
    </message>
    <message>
        <source>Cannot listen on %1: %2</source>
        <translation>Cannot listen on %1: %2</translation>
    </message>
    <message>
        <source>, %1 lost control after %2 min of silence</source>
        <translation>, %1 lost control after %2 min of silence</translation>
    </message>
</context>
<context>
    <name>TRemoteDialog</name>
    <message>
        <source>Listen for remote clients</source>
        <translation>Listen for remote clients</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>This computer only</source>
        <translation>This computer only</translation>
    </message>
    <message>
        <source>The network</source>
        <translation>The network</translation>
    </message>
    <message>
        <source>Anyone who can reach this port over the network can drive the supply.</source>
        <translation>Anyone who can reach this port over the network can drive the supply.</translation>
    </message>
    <message>
        <source>Connected clients</source>
        <translation>Connected clients</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Remote control</source>
        <translation>Remote control</translation>
    </message>
    <message>
        <source>Lets scripts drive the supply through a TCP socket</source>
        <translation>Lets scripts drive the supply through a TCP socket</translation>
    </message>
    <message>
        <source>The TCP port remote clients connect to</source>
        <translation>The TCP port remote clients connect to</translation>
    </message>
    <message>
        <source>Disconnects the client chosen in the list</source>
        <translation>Disconnects the client chosen in the list</translation>
    </message>
    <message>
        <source> (in control)</source>
        <translation> (in control)</translation>
    </message>
</context>
<context>
    <name>TRulesPanel</name>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Rule</source>
        <translation>Rule</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>for N samples in a row</source>
        <translation>for N samples in a row</translation>
    </message>
    <message>
        <source>Stop rules being edited</source>
        <translation>Stop rules being edited</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Arm</source>
        <translation>Arm</translation>
    </message>
    <message>
        <source>Disarm</source>
        <translation>Disarm</translation>
    </message>
    <message>
        <source>Add a rule</source>
        <translation>Add a rule</translation>
    </message>
    <message>
        <source>Remove the rule</source>
        <translation>Remove the rule</translation>
    </message>
    <message>
        <source>Arm the rules listed</source>
        <translation>Arm the rules listed</translation>
    </message>
    <message>
        <source>Disarm every rule</source>
        <translation>Disarm every rule</translation>
    </message>
    <message>
        <source>changed, not armed</source>
        <translation>changed, not armed</translation>
    </message>
    <message>
        <source>Acknowledge</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>Acknowledge the stop</source>
        <translation>Acknowledge the stop</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Reset the CH%1 counters</source>
        <translation>Reset the CH%1 counters</translation>
    </message>
    <message>
        <source>Rules act on the poll cycle&apos;s samples, about one every 2.9 s. They end a test; the supply&apos;s current limit stays the protection of the circuit.</source>
        <translation>Rules act on the poll cycle&apos;s samples, about one every 2.9 s. They end a test; the supply&apos;s current limit stays the protection of the circuit.</translation>
    </message>
    <message>
        <source>Samples in a row</source>
        <translation>Samples in a row</translation>
    </message>
    <message>
        <source>Not armed: </source>
        <translation>Not armed: </translation>
    </message>
    <message>
        <source>Not armed: no rule listed</source>
        <translation>Not armed: no rule listed</translation>
    </message>
    <message>
        <source>No rule armed</source>
        <translation>No rule armed</translation>
    </message>
    <message>
        <source>Armed: %1 %2</source>
        <translation>Armed: %1 %2</translation>
    </message>
    <message>
        <source>rule</source>
        <translation>rule</translation>
    </message>
    <message>
        <source>rules</source>
        <translation>rules</translation>
    </message>
    <message>
        <source>, %1 in a row</source>
        <translation>, %1 in a row</translation>
    </message>
    <message>
        <source>On missing readings</source>
        <translation>On missing readings</translation>
    </message>
    <message>
        <source>, warns on missing readings</source>
        <translation>, warns on missing readings</translation>
    </message>
</context>
<context>
    <name>TSetpointKeyFilter</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>TSlotDialog</name>
    <message>
        <source>Memory</source>
        <translation>Memory</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Memory slot</source>
        <translation>Memory slot</translation>
    </message>
    <message>
        <source>1 to 4</source>
        <translation>1 to 4</translation>
    </message>
    <message>
        <source>Memory slot spinner</source>
        <translation>Memory slot spinner</translation>
    </message>
    <message>
        <source>Next memory slot</source>
        <translation>Next memory slot</translation>
    </message>
    <message>
        <source>Previous memory slot</source>
        <translation>Previous memory slot</translation>
    </message>
</context>
<context>
    <name>TTrendWindow</name>
    <message>
        <source>1 min</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>1 h</source>
        <translation>1 h</translation>
    </message>
    <message>
        <source>all</source>
        <translation>all</translation>
    </message>
    <message>
        <source>V set</source>
        <translation>V set</translation>
    </message>
    <message>
        <source>A set</source>
        <translation>A set</translation>
    </message>
    <message>
        <source>CH1 V set</source>
        <translation>CH1 V set</translation>
    </message>
    <message>
        <source>CH1 A set</source>
        <translation>CH1 A set</translation>
    </message>
    <message>
        <source>CH2 V set</source>
        <translation>CH2 V set</translation>
    </message>
    <message>
        <source>CH2 A set</source>
        <translation>CH2 A set</translation>
    </message>
    <message>
        <source>Trend</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Save image…</source>
        <translation>Save image…</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>Time span</source>
        <translation>Time span</translation>
    </message>
    <message>
        <source>Span</source>
        <translation>Span</translation>
    </message>
    <message>
        <source>CHANNEL1</source>
        <translation>CHANNEL1</translation>
    </message>
    <message>
        <source>CHANNEL2</source>
        <translation>CHANNEL2</translation>
    </message>
    <message>
        <source>latest</source>
        <translation>latest</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>max</source>
        <translation>max</translation>
    </message>
    <message>
        <source>mean</source>
        <translation>mean</translation>
    </message>
    <message>
        <source>Statistics of the span shown</source>
        <translation>Statistics of the span shown</translation>
    </message>
    <message>
        <source>Select all statistics</source>
        <translation>Select all statistics</translation>
    </message>
    <message>
        <source>Channel %1 trend</source>
        <translation>Channel %1 trend</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation>PNG image (*.png)</translation>
    </message>
    <message>
        <source>Cannot save the image</source>
        <translation>Cannot save the image</translation>
    </message>
    <message>
        <source>Cannot export to</source>
        <translation>Cannot export to</translation>
    </message>
</context>
<context>
    <name>Trecall</name>
    <message>
        <source>Recall Data</source>
        <translation>Recall Data</translation>
    </message>
</context>
<context>
    <name>Tsave</name>
    <message>
        <source>Save Data</source>
        <translation>Save Data</translation>
    </message>
</context>
</TS>
