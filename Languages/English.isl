; English texts of Orbisk Video Converter (UTF-8).
; [Messages]: message boxes and captions set by the program; every other section
; is a window, named after it, whose lines read Control.Property=Text.
; Lists (Items, Columns) are split at "||".

[Messages]
MS_Auto=Auto
MS_Preview=Preview
MS_Ready=Ready
MS_Pause=Pause
MS_Resume=Resume
MS_Close=Ok
MS_Error=Error
MS_ErrorLib=Can not load library!
MS_ErrorOpen=File open error:
MS_ErrorCvt=Cannot do convert, error:
; Followed by the settings file and the reason, each on a line of its own.
MS_ErrorSettings=The settings could not be saved:
; Follows the source file of the task refused.
MS_ErrorWatermark=the watermark is on, but no image is chosen for it.
MS_Info=Information
MS_InfoWait=Please wait for the last task to complete
MS_InfoNoFile=Please add and select video files.
MS_InfoNoTask=No conversion tasks!
MS_InfoCancelTask=Really want to cancel all the tasks?
MS_InfoComplet=Completed all the tasks.
MS_InfoSeek=Can not be positioned correctly!
; 1% is the number of tasks, 2% the list of their files (on lines of its own).
MS_InfoConfirm=1% conversion tasks are about to start:2%Are you sure?
MS_InfoDelAll=Remove all tasks, are you sure?
MS_InfoDelSel=Remove checked tasks, are you sure?
MS_InfoDelUnSel=Remove unchecked tasks, are you sure?
MS_InfoLocat=Locating...
MS_InfoStopping=Stopping...
MS_Video=Video
; The standard buttons of the message boxes.
MS_Yes=Yes
MS_No=No
MS_OK=OK

; The main window. Its title strip, the preview button and the status line are
; set by the program from [Messages] and the language's name.
[FrmDUruzazivu]
Caption=Orbisk Video Converter
LabelLanguage.Caption=Change Language
BtnSysMinSize.Hint=Minimize
BtnSysClose.Hint=Close

LabelSource.Caption=Source Files
BtnAdd.Caption=Add
BtnClear.Caption=Remove
ListViewFiles.Columns=Video File||Output Format||Total Time||Clip Time||Progress
PM_Removeall.Caption=Remove All
PM_RemoveSelected.Caption=Remove Selected
PM_RemoveUnselected.Caption=Remove Unselected
PM_RemoveSel.Caption=Remove selected

BtnPrvKeyFrame.Hint=Previous key frame (Left)
BtnNextFrame.Hint=Next frame (Shift+Right)
BtnNextKeyFrame.Hint=Next key frame (Right)
PM_OutputVideo.Caption=Output Video
PM_SourceVideo.Caption=Source Video

LabelOutput.Caption=Output Settings
LabelFormat.Caption=Output Format:
LabelPath.Caption=Output Folder:

LabelVideo.Caption=Video
TabSheetNormal.Caption=Normal
LabelEncoder.Caption=Encoder:
LabelVideoBitRate.Caption=Bit Rate:
LabelFrameSize.Caption=Frame Size:
LabelFrameRate.Caption=Frame Rate:
LabelAspectRatio.Caption=Aspect:
RadioGroupSize.Caption=Size Mode
RadioGroupSize.Items=Stretch||Cut||Fit

TabSheetWaterMark.Caption=Water Mark
CheckBoxWatermark.Caption=Active
LabelWatermarkFile.Caption=Image:
LabelPostion.Caption=Position:
ComboBoxPostion.Items=Left - Top||Left - Center||Left - Bottom||Center - Top||Center - Center||Center - Bottom||Right - Top||Right - Center||Right - Bottom
LabelMarginX.Caption=Margin X:
LabelMarginY.Caption=Margin Y:
LabelSizeScale.Caption=Scale:

TabSheetEdit.Caption=Edit
LabelFlip.Caption=Flip:
ComboBoxFlip.Items=None||vertical||Horizontal
LabelRotate.Caption=Rotate:

LabelAudio.Caption=Audio
LabelAudioEncoder.Caption=Encoder:
LabelAudioBitRate.Caption=Bit Rate:
LabelAudioSR.Caption=Sample Rate:
LabelAudioChannel.Caption=Channels:
; Item 0 is relabelled with MS_Auto by the program.
ComboBoxAudioChannel.Items=Auto||Mono||Stereo

LabelCutClip.Caption=Cut clip
BtnAutoCut.Caption=Auto Cut
BtnSetStart.Caption=Set Start
BtnSetEnd.Caption=Set End
BtnSave.Caption=Convert

; The progress window.
[FrmPress]
LabelOutPutTitle.Caption=Output:
LabelSpeedTitle.Caption=Speed:
LabelRemainTitle.Caption=Remaining:
BtnPause.Caption=Pause
BtnCancel.Caption=Cancel

; The Auto Cut dialog (its title is the Auto Cut button's text).
[FrmAutoCut]
LabelTop.Caption=Cut from head:
LabelSec1.Caption=sec
LabelEnd.Caption=Cut from end:
LabelSec2.Caption=sec
CheckBoxApply.Caption=Apply to all tasks
BtnOk.Caption=OK
BtnCancel.Caption=Cancel
